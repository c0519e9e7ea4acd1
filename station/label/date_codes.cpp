// Date codes as constant one-character texts: digits, then letters from A on.
#include "date_codes.h"

namespace {

constexpr const char* kCodes[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B",
                                  "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N",
                                  "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};

const char* CodeInRange(int value, int last)
{
    return value >= 0 && value <= last ? kCodes[value] : nullptr;
}

} // namespace

const char* ConvertDayToDavrelDay(int day)
{
    return CodeInRange(day, 31);
}

const char* ConvertMonthToDavrelMonth(int month)
{
    return CodeInRange(month, 12);
}

// 2008 is the first year of the code; the years count on as the day and month do, 2013 being
// "D" and 2035 "Z", so a label printed after 2012 still carries its year.
const char* ConvertYearToDavrelYear(int year)
{
    return year >= 2008 && year <= 2035 ? kCodes[year - 2000] : nullptr;
}
