// Message boxes through the station's StationMessageBox when the process has one.
#include "library_box.h"

#include <dlfcn.h>

#include <cstdio>

void ShowMessageBox(const std::string& title, const std::string& text)
{
    using Box = void (*)(const char*, const char*);
    // RTLD_DEFAULT searches the symbols the running process exports, so the station needs no link
    // dependency. The cast cannot check the signature: the exported function must really take two
    // C strings.
    auto box = reinterpret_cast<Box>(dlsym(RTLD_DEFAULT, "StationMessageBox"));
    if (box != nullptr) {
        box(title.c_str(), text.c_str());
        return;
    }
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

void LogToStation(const std::string& text)
{
    using Log = void (*)(const char*, const char*);
    if (auto log = reinterpret_cast<Log>(dlsym(RTLD_DEFAULT, "StationLogLine"))) log("database", text.c_str());
}
