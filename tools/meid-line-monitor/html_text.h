// Text for the monitor's HTML and SVG: every text from the database goes through Escaped,
// and every number through Fixed, which writes a decimal point whatever the process's
// locale. Pure functions.
#pragma once

#include <string>
#include <string_view>

// text with &, <, >, " and ' as character references and each control character a '?',
// so that it is only ever text in an element or an attribute value.
std::string Escaped(std::string_view text);

// value with digits digits after the point ("12.5"); "-" for a value that is no finite number.
std::string Fixed(double value, int digits);

// part of whole in percent with one digit ("98.5 %"), "-" when whole is 0.
std::string Percent(long long part, long long whole);
