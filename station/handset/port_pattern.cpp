// Expansion of the diagnostic port pattern, by hand rather than through a format.
#include "port_pattern.h"

namespace diag {

namespace {

// Walks the pattern; 'number' replaces %d when given. None when the pattern is bad.
std::optional<std::string> Walk(std::string_view pattern, const std::string& number)
{
    std::string out;
    int slots = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out.push_back(pattern[i]);
            continue;
        }
        if (i + 1 >= pattern.size()) return std::nullopt;
        const char next = pattern[++i];
        if (next == '%') {
            out.push_back('%');
        } else if (next == 'd') {
            ++slots;
            out += number;
        } else {
            return std::nullopt;
        }
    }
    if (slots != 1) return std::nullopt;
    return out;
}

} // namespace

bool IsPortPatternValid(std::string_view pattern)
{
    return Walk(pattern, "0").has_value();
}

std::optional<std::string> ExpandPortPattern(std::string_view pattern, int number)
{
    if (number < 0) return std::nullopt;
    return Walk(pattern, std::to_string(number));
}

} // namespace diag
