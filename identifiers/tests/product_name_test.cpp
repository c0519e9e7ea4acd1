// The product-name rule at its edges: length, the characters that break a folder, an INI
// section or cfg.cfg's one word, and what the refusal says.
#include "product_name.h"

#include <gtest/gtest.h>

#include <string>

TEST(ProductNameProblem, Cases)
{
    const struct {
        std::string name;
        std::string problem;
    } cases[] = {
        {"DEMO", ""},
        {"X-200_V2.1", ""},
        {"O'Brien;\"x\"", ""},
        {std::string(31, 'P'), ""},
        {std::string(32, 'P'), "has 32 characters, more than 31"},
        {std::string(200, 'P'), "has 200 characters, more than 31"},
        {"", "is empty"},
        {".", "names no folder of its own"},
        {"..", "names no folder of its own"},
        {"A]B", "holds the character ']'"},
        {"[A", "holds the character '['"},
        {"A/B", "holds the character '/'"},
        {"A\\B", "holds the character '\\'"},
        {"A B", "holds a blank"},
        {"A\tB", "holds the byte 0x09, which is no printable ASCII character"},
        {"\xC3\xA4", "holds the byte 0xC3, which is no printable ASCII character"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProductNameProblem(c.name), c.problem) << c.name;
}
