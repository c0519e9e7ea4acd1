// ReplaceStr through its C interface: a table of replacements, and shrinking in place.
#include "textsub.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Replace(const char* text, const char* find, const char* with)
{
    char buffer[256] = {};
    std::strncpy(buffer, text, sizeof buffer - 1);
    ReplaceStr(buffer, find, with);
    return buffer;
}

TEST(ReplaceStr, Cases)
{
    const struct {
        const char* text;
        const char* find;
        const char* with;
        const char* expected;
    } cases[] = {
        {"aXbXc", "X", "YY", "aYYbYYc"},
        {"aaa", "aa", "b", "ba"}, // leftmost, non-overlapping
        {"X", "X", "XX", "XX"},   // inserted text is not searched again
        {"aXbXc", "X", "", "abc"},
        {"aXbXc", "X", nullptr, "abc"}, // a null replacement deletes
        {"aXbXc", "", "Q", "aXbXc"},
        {"aXbXc", nullptr, "Q", "aXbXc"},
        {"<DD>-<D>", "<D>", "7", "<DD>-7"},
        {"<MEIDC> <MEID>", "<MEID>", "A0", "<MEIDC> A0"},
        {"abc", "ABC", "z", "abc"}, // case matters
        {"", "a", "b", ""},
        {"MEID:<MEID>", "<MEID>", "A0000000002329", "MEID:A0000000002329"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Replace(c.text, c.find, c.with), c.expected) << c.text << " / " << (c.find ? c.find : "(null)");
}

TEST(ReplaceStr, ShrinkingWritesTerminatorInPlace)
{
    char buffer[] = "<SN>tail";
    ReplaceStr(buffer, "<SN>", "1");
    EXPECT_STREQ(buffer, "1tail");
    EXPECT_EQ(std::memcmp(buffer + 6, "il", 3), 0); // bytes behind the new end untouched
}

} // namespace
