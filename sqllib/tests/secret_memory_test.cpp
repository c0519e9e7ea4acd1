// What the library keeps that holds the password lies in memory a core dump leaves out.
#include "library_state.h"
#include "secret_memory.h"

#include "dump_flags.h"

#include <gtest/gtest.h>

namespace {

TEST(SecretMemory, KeptTextsAreLeftOutOfCoreDumps)
{
    EXPECT_TRUE(LeftOutOfCoreDumps(&linkstr[0]));
    const SecretText text("connection text with PWD={secret}");
    EXPECT_EQ(text.View(), "connection text with PWD={secret}");
    EXPECT_TRUE(LeftOutOfCoreDumps(text.View().data()));
    SecretText copy = text;
    SecretText moved = std::move(copy);
    EXPECT_EQ(moved.View(), text.View());
    EXPECT_NE(moved.View().data(), text.View().data());
    EXPECT_TRUE(LeftOutOfCoreDumps(moved.View().data()));
    EXPECT_TRUE(SecretText().View().empty());
}

} // namespace
