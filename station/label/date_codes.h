// The one-character date codes of a label: day, month and year each as one character.
// Pure functions without state.
#pragma once

// Day 0..9 gives "0".."9", 10..31 gives "A".."V"; any other value a null pointer.
const char* ConvertDayToDavrelDay(int day);

// Month 0..9 gives "0".."9", 10..12 gives "A".."C"; any other value a null pointer.
const char* ConvertMonthToDavrelMonth(int month);

// Year 2008..2035 gives "8", "9", "A" .. "Z" (2013 "D", 2026 "Q"); any other year a null pointer.
const char* ConvertYearToDavrelYear(int year);
