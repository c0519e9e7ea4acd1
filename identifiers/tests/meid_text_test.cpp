// The MEID's one text form: what makes an MEID from a text and what is refused, the
// comparison and completion of callers' buffers, file names, and the letter-case forms
// a pool row may hold it under.
#include "meid_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs fixed texts and small buffers through Meid and the functions around it and compares the
// results with literal answers. Many texts vary A0000000002329, whose check digit can be followed
// by hand: the digits add up to 10 + 2 + 6 + 2 + 3 = 23, where 3 doubles to 6 and 9 doubles to 18,
// hexadecimal 12, giving 1 + 2. 23 leaves 7 over 16, and 16 - 7 is 9. The tests share no state and
// can run in any order.
TEST(MeidText, FromTextTakesFourteenDigitsOrTheCompletedFifteenInEitherCase)
{
    struct Case {
        std::string_view text;
        const char* made; // nullptr: refused
    };
    // Refused texts of fourteen characters pass the size test and fail in the digit scan; the
    // others fail on size or on the check digit. The view with a terminator inside needs its
    // explicit length, or it would end at that terminator and be refused for its size instead.
    const Case cases[] = {
        {"A0000000002329", "A00000000023299"},
        {"a0000000002329", "A00000000023299"},
        {"A00000000023299", "A00000000023299"},
        {"a000000000232ef", "A000000000232EF"}, // check digit in lower case
        {"A00000000023298", nullptr},           // wrong check digit
        {"A000000000232", nullptr},             // thirteen digits
        {"A000000000232990", nullptr},          // sixteen characters
        {"", nullptr},
        {"G0000000002329", nullptr},
        {"A000000000232 ", nullptr},
        {"A00000000023-9", nullptr},
        {std::string_view("A0000\0000002329", 14), nullptr}, // a terminator inside
        {"\3010000000002329", nullptr},                      // a byte above 127
    };
    for (const Case& c : cases) {
        const std::optional<Meid> meid = Meid::FromText(c.text);
        if (c.made == nullptr) {
            EXPECT_FALSE(meid.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(meid.has_value()) << c.text;
        // Text() appends a computed digit, so entries with and without a check digit give the same
        // fifteen characters.
        EXPECT_EQ(meid->Text(), c.made) << c.text;
        EXPECT_EQ(meid->Digits(), std::string(c.made, 14)) << c.text;
        EXPECT_FALSE(meid->IsEmpty());
    }
    const std::optional<Meid> empty = Meid::FromText(kEmptyMeid);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->IsEmpty());
    // A digit sum of 0 gives the check digit 0, not 16.
    EXPECT_EQ(empty->Text(), "000000000000000");
}

TEST(MeidText, FromLeadingReadsTheFirstFourteenOnlyAndNothingPastATerminator)
{
    // The fifteenth character is a wrong check digit, which FromText would refuse; FromLeading
    // ignores it and Text() computes 9.
    EXPECT_EQ(Meid::FromLeading("a00000000023290 and more")->Text(), "A00000000023299");
    EXPECT_FALSE(Meid::FromLeading("A000000000232").has_value());
    EXPECT_FALSE(Meid::FromLeading(nullptr).has_value());
    char buffer[16] = {};
    Meid::FromText("A0000000002329")->CopyTo(buffer);
    EXPECT_STREQ(buffer, "A00000000023299");
}

TEST(MeidText, SameMeidComparesTheFourteenDigitsInAnyCaseAndNeverMatchesANonMeid)
{
    EXPECT_TRUE(SameMeid("A0000000002329", "a00000000023299"));
    // The X stands after the fourteenth digit and does not count.
    EXPECT_TRUE(SameMeid("ABCDEF00000001", "abcdef00000001X"));
    // These differ in the fourteenth digit, the last one compared.
    EXPECT_FALSE(SameMeid("A0000000002329", "A000000000232A"));
    // Equal texts still do not match when neither is an MEID.
    EXPECT_FALSE(SameMeid("", ""));
    EXPECT_FALSE(SameMeid("XYZ", "XYZ"));
    EXPECT_FALSE(SameMeid(nullptr, "A0000000002329"));
}

TEST(MeidText, CompletionInPlaceLeavesATextThatIsNoMeidAsItWas)
{
    // The array's remaining bytes are zero, so the text stays terminated after the check digit
    // takes the fifteenth place.
    char meid[16] = "a0000000002329";
    ASSERT_TRUE(CompleteMeidInPlace(meid));
    EXPECT_STREQ(meid, "A00000000023299");
    // Completion replaces a wrong check digit instead of refusing the text.
    char wrongDigit[16] = "A00000000023291";
    ASSERT_TRUE(CompleteMeidInPlace(wrongDigit));
    EXPECT_STREQ(wrongDigit, "A00000000023299");
    // No byte 0xFF (nor anything else) is written into a text that is no MEID.
    for (const char* text : {"A000000000232", "A00000000023G9", "", "zzzzzzzzzzzzzzz"}) {
        char buffer[16] = {};
        std::strncpy(buffer, text, sizeof buffer - 1);
        char before[16];
        // A copy of all sixteen bytes also reveals a write behind the terminator, which a string
        // comparison would miss.
        std::memcpy(before, buffer, sizeof before);
        EXPECT_FALSE(CompleteMeidInPlace(buffer)) << text;
        EXPECT_EQ(std::memcmp(buffer, before, sizeof buffer), 0) << text;
    }
    EXPECT_FALSE(CompleteMeidInPlace(nullptr));
}

TEST(MeidText, HexDigitsAndFileNames)
{
    EXPECT_EQ(HexValue('0'), 0);
    EXPECT_EQ(HexValue('9'), 9);
    EXPECT_EQ(HexValue('a'), 10);
    EXPECT_EQ(HexValue('F'), 15);
    for (const char c : {'g', 'G', ' ', '\0', '/', '.', static_cast<char>(0xB2)}) EXPECT_FALSE(IsHexDigit(c)) << int(c);

    EXPECT_TRUE(IsMeidFileName("A00000000023299"));
    EXPECT_TRUE(IsMeidFileName("a0000000002329"));
    EXPECT_TRUE(IsMeidFileName(""));
    EXPECT_FALSE(IsMeidFileName("A000000000232990"));
    // Fourteen characters pass the length limit, so the dot is what refuses this name, and the
    // slash the next one.
    EXPECT_FALSE(IsMeidFileName("../A0000000002"));
    EXPECT_FALSE(IsMeidFileName("A0000000/02329"));
    EXPECT_FALSE(IsMeidFileName(nullptr));
    EXPECT_EQ(MeidText("A00000000023299XYZ"), "A00000000023299");
    EXPECT_EQ(MeidText(nullptr), "");
}

TEST(MeidText, SerialNumberAndTheMeidOfASerial)
{
    EXPECT_EQ(MeidSerial("A0000000002329"), 0x2329);
    // The seventh F is the fifteenth character and stays out of the value.
    EXPECT_EQ(MeidSerial("A1000000FFFFFFF"), 0xFFFFFF);
    EXPECT_EQ(MeidSerial("A10000000023"), 0x23); // as far as there are digits
    EXPECT_EQ(MeidOfSerial("A0000000", 0x2329), "A00000000023299");
    // The code is cut to its first eight characters, and completion turns its letter into upper
    // case.
    EXPECT_EQ(MeidOfSerial("a000000099", 0x2329), "A00000000023299");
    EXPECT_EQ(MeidSerial(MeidOfSerial("ABCDEF01", 0xABC)), 0xABC);
    // G stops the completion, so the padded serial follows the code and no check digit is added.
    EXPECT_EQ(MeidOfSerial("A000000G", 1), "A000000G000001");
}

TEST(MeidText, UpperCaseAndPoolForms)
{
    EXPECT_EQ(UpperMeid("a0000000300003e"), "A0000000300003E");
    char text[] = "a0b0000030000fe";
    UpperMeidInPlace(text);
    EXPECT_STREQ(text, "A0B0000030000FE");
    UpperMeidInPlace(nullptr);

    EXPECT_EQ(MeidCaseForms("a0000000300003E"), (std::vector<std::string>{"A0000000300003E", "a0000000300003E"}));
    // Only the manufacturer code's letters vary; the serial part is the allocation's.
    EXPECT_EQ(MeidCaseForms("1000000000000AF"), (std::vector<std::string>{"1000000000000AF"}));
    // Eight letters give 2 to the power 8 forms; the last has every bit set and so all eight in
    // lower case, while the final D stays as it was.
    const auto forms = MeidCaseForms("ABCDEFAB000000D");
    EXPECT_EQ(forms.size(), 256u);
    EXPECT_EQ(forms.front(), "ABCDEFAB000000D");
    EXPECT_EQ(forms.back(), "abcdefab000000D");
}

} // namespace
