// Text for the monitor's HTML and SVG; see html_text.h.
#include "html_text.h"

#include <charconv>
#include <cmath>

// Turns database texts and numbers into strings for the page, replacing markup characters one by
// one and giving "-" where there is no figure to show.
std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: {
            // Where char is signed, bytes from 0x80 up are negative and would pass for control
            // characters. The cast keeps UTF-8 letters whole.
            const auto u = static_cast<unsigned char>(c);
            out += u < 0x20 || u == 0x7F ? '?' : c;
        }
        }
    }
    return out;
}

std::string Fixed(double value, int digits)
{
    // The limit keeps the fixed notation short enough for the buffer below, since 1e300 would need
    // 301 digits.
    if (!std::isfinite(value) || std::fabs(value) > 1e15) return "-";
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits).ptr;
    std::string out(text, end);
    if (out.find_first_not_of("-0.") == std::string::npos && out.front() == '-') out.erase(0, 1); // no "-0.0"
    return out;
}

std::string Percent(long long part, long long whole)
{
    if (whole <= 0) return "-";
    return Fixed(100.0 * static_cast<double>(part) / static_cast<double>(whole), 1) + " %";
}
