// Resolution of the home folder; see home_folder.h.
#include "home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    const struct passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/' ? entry->pw_dir : "";
}
