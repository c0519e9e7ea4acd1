// Serial-number check sums, the Davrel customer form and the character classes of the
// serial-number types.
#include "serial_number.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Digits of either case give the same sum, and -1 stands for no sum: a character that is no
// hexadecimal digit, or fewer than sixteen characters.
TEST(CalcDavrelSNChksum, KnownSums)
{
    const struct {
        const char* sn;
        int expected;
    } cases[] = {
        {"0000000000000000", 0},  {"1111111111111111", 32}, {"0123456789ABCDEF", 8},
        {"FFFFFFFFFFFFFFFF", 74}, {"ffffffffffffffff", 74}, {"9999999999999999", 44},
        {"000000000000000G", -1}, {"012345678", -1}, // shorter than sixteen
    };
    for (const auto& c : cases) EXPECT_EQ(CalcDavrelSNChksum(c.sn), c.expected) << c.sn;
}

// The sum goes on as two decimal digits with a leading zero, so 8 becomes "08"; where there is no
// sum, "XX" follows the text and the call still returns 0.
TEST(ConvertSNtoDavrelSN, AppendsChecksumOrNonDigitSuffix)
{
    const struct {
        const char* sn;
        const char* expected;
    } cases[] = {
        {"0000000000000000", "000000000000000000"},
        {"0123456789ABCDEF", "0123456789ABCDEF08"},
        {"1111111111111111", "111111111111111132"},
        {"0123456789ABCDEG", "0123456789ABCDEGXX"},
        {"12AB", "12ABXX"},
        {"", "XX"},
        {"0123456789ABCDEFGHIJKLMNOP", "0123456789ABCDEF08"}, // never beyond 19 bytes
    };
    for (const auto& c : cases) {
        // Sixteen characters, two of suffix and the terminator.
        char out[19];
        // The fill keeps a leftover zero byte from passing for the terminator the call has to
        // write.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(ConvertSNtoDavrelSN(c.sn, out), 0);
        EXPECT_STREQ(out, c.expected) << c.sn;
        // Only a full eighteen characters with a numeric suffix check out: "12ABXX" fails by
        // length, "0123456789ABCDEGXX" by its X. The length is tested first, so out[17] counts
        // only when it belongs to the text.
        EXPECT_EQ(CheckDavrelSN(out), std::strlen(c.expected) == 18 && out[17] != 'X' ? 0 : -1);
    }
}

TEST(CheckDavrelSN, Cases)
{
    EXPECT_EQ(CheckDavrelSN("0123456789ABCDEF08"), 0);
    // The right digits in the wrong order.
    EXPECT_EQ(CheckDavrelSN("0123456789ABCDEF80"), -1);
    EXPECT_EQ(CheckDavrelSN("0123456789ABCDEF0"), -1);
    EXPECT_EQ(CheckDavrelSN("0123456789ABCDEF"), -1);
    EXPECT_EQ(CheckDavrelSN("0123456789ABCDEG08"), -1);
}

// Here 1 means accepted and 0 refused, unlike CheckDavrelSN's 0 and -1. A length of 0 accepts any
// text, as do the unknown types 7 and -1.
TEST(CheckSN, CharacterClasses)
{
    const struct {
        const char* sn;
        int length;
        int type;
        int expected;
    } cases[] = {
        {"12AB34cd", 8, SN_HEX, 1},
        {"12AB34cd", 8, SN_DEC, 0},
        {"12AB34cd", 8, SN_ASCII, 1},
        {"12-34", 5, SN_ASCII, 0},
        {"12\xE4\xC4", 4, SN_ASCII, 0}, // letters of Latin-1, whatever the locale
        {"12\xB2", 3, SN_DEC, 0},
        {"'A", 2, SN_HEX, 0},
        {"12345678", 8, SN_DEC, 1},
        {"!!", 0, SN_DEC, 1},
        {"!!", 0, SN_HEX, 1},
        {"!!", 0, SN_ASCII, 1},
        {"123456789012345678", 2, SN_DAVREL, 1}, // eighteen digits, whatever the length
        {"12345678901234567X", 18, SN_DAVREL, 0},
        {"1234", 18, SN_DAVREL, 0}, // stops at the terminator
        {"1234", 10, SN_HEX, 0},
        {"!!", 2, 7, 1},
        {"!!", 2, -1, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckSN(c.sn, c.length, c.type), c.expected) << c.sn << " type " << c.type;
}

} // namespace
