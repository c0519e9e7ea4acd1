// The pool tool's boxes; see pool_boxes.h.
#include "pool_boxes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {
std::mutex gLock;
std::vector<std::string> gHeld;
std::vector<std::string> gQuiet;
int gQuietDepth = 0;

// A box as it is shown, "title: text" and a line end; with gLock held.
void Deliver(std::string box)
{
    if (EnglishTerminal()) gHeld.push_back(std::move(box));
    else std::fputs(box.c_str(), stderr);
}
} // namespace

bool EnglishTerminal()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return std::strncmp(value, "zh", 2) != 0;
    }
    return true;
}

void PrintHeldBoxes()
{
    const std::lock_guard<std::mutex> hold(gLock);
    for (const std::string& box : gHeld) std::fputs(box.c_str(), stderr);
    gHeld.clear();
}

QuietBoxes::QuietBoxes()
{
    const std::lock_guard<std::mutex> hold(gLock);
    ++gQuietDepth;
}

QuietBoxes::~QuietBoxes()
{
    const std::lock_guard<std::mutex> hold(gLock);
    if (--gQuietDepth > 0) return;
    std::vector<std::string> kept;
    kept.swap(gQuiet);
    if (!keep_) return;
    for (std::string& box : kept) Deliver(std::move(box));
}

void StationMessageBox(const char* title, const char* text) noexcept
{
    try {
        std::string box = std::string(title != nullptr ? title : "") + ": " + (text != nullptr ? text : "") + "\n";
        const std::lock_guard<std::mutex> hold(gLock);
        if (gQuietDepth > 0) gQuiet.push_back(std::move(box));
        else Deliver(std::move(box));
    } catch (...) {
        // A box that cannot be kept leaves the tool's own line to speak.
    }
}
