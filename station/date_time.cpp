/*
 * Gives the present local date and time as fixed-width text, and a seconds count for measuring
 * intervals.
 */
#include "date_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return parts;
}
} // namespace

std::string DateStr()
{
    const std::tm t = LocalNow();
    char text[40];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
    return text;
}

std::string TimeStr()
{
    const std::tm t = LocalNow();
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

double Timer()
{
    using namespace std::chrono;
    // The steady clock never jumps when the system time is set, so only differences between two
    // calls mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
