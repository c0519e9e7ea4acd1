// MEID check digits, validation, and the completion of an entered MEID.
#include "meid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

struct DigitCase {
    const char* digits;
    int expected;
};

TEST(CalMEIDChecksum, KnownDigits)
{
    const DigitCase cases[] = {
        {"00000000000000", '0'}, {"00000000000001", 'E'}, // the fourteenth digit is doubled
        {"10000000000000", 'F'},                          // the first is not
        {"FFFFFFFFFFFFFF", 'E'}, {"ffffffffffffff", 'E'}, {"A0000000002329", '9'}, {"12345678ABCDEF", '2'},
        {"0000000000000G", -1},  {"000000 0000000", -1},  {"0000000", -1}, // the terminator is not a digit
    };
    for (const auto& c : cases) EXPECT_EQ(CalMEIDChecksum(c.digits), c.expected) << c.digits;
}

TEST(CalMEIDChecksum, ReadsOnlyFourteenCharacters)
{
    // No terminator after the fourteen digits: a sanitizer build catches any read beyond.
    char exact[14];
    std::memcpy(exact, "A0000000002329", 14);
    EXPECT_EQ(CalMEIDChecksum(exact), '9');
}

TEST(VerifyMEID, Cases)
{
    const struct {
        const char* meid;
        int expected;
    } cases[] = {
        {"A00000000023299", 0},     {"A0000000002329A", -1}, {"FFFFFFFFFFFFFFE", 0},
        {"FFFFFFFFFFFFFFe", -1}, // a lower-case check digit is refused
        {"ffffffffffffffE", 0},  // lower case among the fourteen is accepted
        {"A00000000023299XYZ", 0},  {"A000000000232G9", -1}, {"A0000000002329", -1}, // no fifteenth character
        {"A0000000002329\xFF", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(VerifyMEID(c.meid), c.expected) << c.meid;
}

TEST(AddMEIDcheckdigit, CompletesAfterPause)
{
    char out[16];
    std::memset(out, '#', sizeof out);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(AddMEIDcheckdigit("12345678ABCDEF", out), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(195));
    EXPECT_STREQ(out, "12345678ABCDEF2");
}

TEST(AddMEIDcheckdigit, AgreesWithCheckDigitForDigitsAndUpperCase)
{
    for (const char* m : {"00000000000000", "00000000000001", "FFFFFFFFFFFFFF", "A0000000002329"}) {
        char out[16] = {};
        ASSERT_EQ(AddMEIDcheckdigit(m, out), 1) << m;
        EXPECT_EQ(out[14], CalMEIDChecksum(m)) << m;
        EXPECT_EQ(out[15], '\0');
    }
}

TEST(AddMEIDcheckdigit, BoundRefusesWithoutTouchingOutput)
{
    // Characters below '7' that are no digits have negative values; their spelled digit
    // sum passes the bound.
    char out[16];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(AddMEIDcheckdigit("!!!!!!!!!!!!!!", out), -1);
    EXPECT_EQ(std::string(out, sizeof out), std::string(16, '#'));
    EXPECT_EQ(AddMEIDcheckdigit("1234", out), -1); // stops at the terminator
    EXPECT_EQ(std::string(out, sizeof out), std::string(16, '#'));
}

} // namespace
