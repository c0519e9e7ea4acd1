// The tests' decimal-comma locale; see decimal_comma_locale.h.
#include "decimal_comma_locale.h"

#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

namespace {
// Finds or builds the locale in the constructor, names it in the environment for programs started
// later, and switches this process only in Enter.
constexpr const char* kName = "de_DE.UTF-8";
}

DecimalCommaLocale::DecimalCommaLocale()
{
    if (std::setlocale(LC_NUMERIC, kName) == nullptr) {
        char pattern[] = "/tmp/meid-locale.XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        folder_ = pattern;
        const std::string made = folder_ + "/" + kName;
        const std::string command = "localedef -i de_DE -f UTF-8 '" + made + "' >/dev/null 2>&1";
        // localedef also exits with nonzero after mere warnings, so the written LC_NUMERIC
        // decides.
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(made + "/LC_NUMERIC")) return;
        ::setenv("LOCPATH", folder_.c_str(), 1);
        if (std::setlocale(LC_NUMERIC, kName) == nullptr) return;
    }
    usable_ = std::localeconv()->decimal_point == std::string(",");
    // The probe is over: numbers keep their point until Enter.
    std::setlocale(LC_NUMERIC, "C");
    ::setenv("LC_ALL", kName, 1);
}

DecimalCommaLocale::~DecimalCommaLocale()
{
    ::unsetenv("LC_ALL");
    ::unsetenv("LOCPATH");
    // Needed before the folder goes, since Enter may have put the process under it.
    std::setlocale(LC_ALL, "C");
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

void DecimalCommaLocale::Enter() const
{
    std::setlocale(LC_ALL, kName);
}
