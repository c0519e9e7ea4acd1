// The number and field conversions every settings reader relies on.
#include "text_fields.h"

#include <gtest/gtest.h>

#include <climits>

TEST(LeadingInt, ReadsTheNumberAtTheStartAndSaturates)
{
    const struct {
        const char* text;
        std::optional<int> number;
    } cases[] = {
        {"15abc", 15},
        {"  -3x", -3},
        {"\t+7", 7},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999", INT_MIN},
        {"0012", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(LeadingInt(c.text), c.number) << c.text;
}

TEST(CopyField, CutsALongValueToWidthLessOne)
{
    char field[4] = {'x', 'x', 'x', 'x'};
    CopyField(field, "abcdef");
    EXPECT_STREQ(field, "abc");
    CopyField(field, "z");
    EXPECT_EQ(std::string(field, 4), std::string("z\0\0\0", 4));
}

TEST(FirstWord, StopsAtTheFirstBlank)
{
    EXPECT_EQ(FirstWord("  V1.0 beta"), "V1.0");
    EXPECT_EQ(FirstWord("   "), "");
    EXPECT_EQ(FirstLine("L1\r\nComPort=9"), "L1");
}
