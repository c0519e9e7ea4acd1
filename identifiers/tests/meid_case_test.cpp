// The upper-case form of an MEID and the forms a pool row may hold it under.
#include "meid_case.h"

#include <gtest/gtest.h>

namespace {

TEST(MeidCase, UpperCaseAndPoolForms)
{
    EXPECT_EQ(UpperMeid("a0000000300003e"), "A0000000300003E");
    char text[] = "a0b0000030000fe";
    UpperMeidInPlace(text);
    EXPECT_STREQ(text, "A0B0000030000FE");
    UpperMeidInPlace(nullptr);

    EXPECT_EQ(MeidCaseForms("a0000000300003E"), (std::vector<std::string>{"A0000000300003E", "a0000000300003E"}));
    // Only the manufacturer code's letters vary; the serial part is the allocation's.
    EXPECT_EQ(MeidCaseForms("1000000000000AF"), (std::vector<std::string>{"1000000000000AF"}));
    const auto forms = MeidCaseForms("ABCDEFAB000000D");
    EXPECT_EQ(forms.size(), 256u);
    EXPECT_EQ(forms.front(), "ABCDEFAB000000D");
    EXPECT_EQ(forms.back(), "abcdefab000000D");
}

} // namespace
