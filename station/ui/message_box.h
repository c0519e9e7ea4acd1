// The station's message boxes: modal, one OK button, title and text as given. Usable
// before any panel exists. Tests and unattended runs install a handler in place of the
// window, which takes each box and returns at once. The database library SQL shows its
// boxes through StationMessageBox, which every program linking this layer exports.
#pragma once

#include <functional>
#include <string>

void MessagePopup(const std::string& title, const std::string& text);

using MessageHandler = std::function<void(const std::string& title, const std::string& text)>;

// Installs handler in place of the window (an empty handler restores the window) and
// returns the one it replaces.
MessageHandler SetMessageHandler(MessageHandler handler);

// Is told of every box as it is shown (to the handler or the window), after the wording
// of a library box is applied; an empty observer tells no one. Returns the one replaced.
using MessageObserver = std::function<void(const std::string& title, const std::string& text)>;
MessageObserver SetMessageObserver(MessageObserver observer);

// Gives the database library's boxes the station's wording (the library words them in one
// language); an empty wording shows them as the library words them.
using MessageWording = std::function<std::string(const std::string& title, const std::string& text)>;
void SetLibraryMessageWording(MessageWording wording);

// While one lives, the database library's boxes go to the station's log instead of the
// screen: around the station's own bookkeeping statements, whose failure it handles itself
// (a cycle's rows kept to be sent again) and which must not stop the operator with a box.
class LibraryBoxesLogged {
public:
    LibraryBoxesLogged();
    ~LibraryBoxesLogged();
    LibraryBoxesLogged(const LibraryBoxesLogged&) = delete;
    LibraryBoxesLogged& operator=(const LibraryBoxesLogged&) = delete;
};

// The station's message box for the database library, found by name in the process
// (the library links nothing of the station). Plain C; no exception leaves it.
extern "C" __attribute__((visibility("default"))) void StationMessageBox(const char* title, const char* text) noexcept;
