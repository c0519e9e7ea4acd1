// The product-name rule; see product_name.h.
#include "product_name.h"

#include <cstdio>

// Applies the tests in order and returns the clause for the first that fails, so a name with
// several problems reports one. Whole-name tests come before the scan of characters from left to
// right.
std::string ProductNameProblem(std::string_view name)
{
    if (name.empty()) return "is empty";
    if (name.size() > kMaxProductName)
        return "has " + std::to_string(name.size()) + " characters, more than " + std::to_string(kMaxProductName);
    if (name == "." || name == "..") return "names no folder of its own";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ' ') return "holds a blank";
        // The unsigned copy keeps bytes above 127 from comparing as negative; a tab is reported as
        // 0x09.
        if (byte < 0x20 || byte >= 0x7F) {
            char shown[8];
            std::snprintf(shown, sizeof shown, "0x%02X", byte);
            return std::string("holds the byte ") + shown + ", which is no printable ASCII character";
        }
        if (c == '[' || c == ']' || c == '/' || c == '\\') return std::string("holds the character '") + c + "'";
    }
    return {};
}
