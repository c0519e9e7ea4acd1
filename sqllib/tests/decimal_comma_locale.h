// The de_DE.UTF-8 locale (a decimal comma) for the tests that read and write numbers
// under it, made with localedef into a folder of its own when the system has none. While
// it lives, LC_ALL names it, so a program that takes its locale from the environment (Qt's
// applications do) runs under it, and Enter puts this process under it.
#pragma once

#include <string>

class DecimalCommaLocale {
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    // Whether the locale exists and has a decimal comma; the tests skip without it.
    bool Usable() const { return usable_; }
    // The whole process under the locale, until the destructor puts it back to "C".
    void Enter() const;

private:
    std::string folder_;
    bool usable_ = false;
};
