// The device path of a diagnostic port number, from a pattern with one %d (a setting of
// the station, so outside input: it is never used as a printf format).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace diag {

// True when the pattern holds exactly one %d and no other % than "%%".
bool IsPortPatternValid(std::string_view pattern);

// The pattern with %d replaced by the number and "%%" by "%"; none when the pattern is
// not valid or the number is negative.
std::optional<std::string> ExpandPortPattern(std::string_view pattern, int number);

} // namespace diag
