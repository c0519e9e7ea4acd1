// The database library's message boxes in the pool tool. The tool exports StationMessageBox,
// which the library finds by name in the program, so its boxes come here: on a Chinese
// terminal they go to standard error as they come, as "title: text"; on any other they are
// held and go there after the tool's own English lines, at the end of the command
// (PrintHeldBoxes), since the library's texts are Chinese.
#pragma once

// Whether the terminal's language is not Chinese: the first of LC_ALL, LC_MESSAGES and LANG
// that is set and not empty does not begin with "zh" (none set counts as English).
bool EnglishTerminal();

// Prints the boxes held so far to standard error and forgets them.
void PrintHeldBoxes();

// While one lives, the library's boxes are kept apart: a probe whose failure the tool says in
// its own words. They are dropped at its end unless Keep was called.
class QuietBoxes {
public:
    QuietBoxes();
    ~QuietBoxes();
    QuietBoxes(const QuietBoxes&) = delete;
    QuietBoxes& operator=(const QuietBoxes&) = delete;
    void Keep() { keep_ = true; }

private:
    bool keep_ = false;
};

extern "C" __attribute__((visibility("default"))) void StationMessageBox(const char* title, const char* text) noexcept;
