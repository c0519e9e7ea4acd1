// The workstation's date and time as the station writes them: the date as month-day-year
// with hyphens ("03-08-2010") and the time as 24-hour hours:minutes:seconds ("14:32:05").
#pragma once

#include <ctime>
#include <string>

struct DateTimeText {
    std::string date;
    std::string time;
};

// Date and time of one and the same moment, so that a record written at midnight cannot
// pair one day's date with the next day's time.
DateTimeText DateTimeNow();

// The workstation's local time now.
std::tm LocalTimeNow();

// Seconds since an arbitrary fixed point, for measuring a cycle's length.
double Timer();
