// Prologix commands: the escaping of data for the instrument and the splitting of the
// host's lines as a controller takes them.
#include "prologix_commands.h"

#include <gtest/gtest.h>

namespace {

using namespace visa::prologix;

// Tests both directions of the controller's line format. The command builders must give exact
// text, and HostLineSplitter must turn that text back into lines marked as meant for the
// controller or the instrument, with the escapes removed.
TEST(PrologixCommands, DataIsEscapedAndItsLineFeedLeftToTheController)
{
    EXPECT_EQ(WriteCommand("MEAS:CURR?\n"), "MEAS:CURR?\n");
    EXPECT_EQ(WriteCommand("READ?"), "READ?\n");
    // Only the final line feed ends the command; the plus, carriage return, ESC and inner line
    // feed each get an ESC before them.
    EXPECT_EQ(WriteCommand("A+B\r\x1b\n\n"), "A\x1b+B\x1b\r\x1b\x1b\x1b\n\n");
    EXPECT_EQ(AddressCommand(5, std::nullopt), "++addr 5\n");
    // Secondary address 2 goes out as 98, that is 96 + 2.
    EXPECT_EQ(AddressCommand(5, 2), "++addr 5 98\n");
}

TEST(PrologixCommands, TheControllerSplitsWhatTheHostSends)
{
    HostLineSplitter splitter;
    splitter.Append(SetupCommands() + AddressCommand(5, std::nullopt) + WriteCommand("++X+\n") + ReadCommand() +
                    "\r\n");
    std::vector<std::pair<bool, std::string>> lines;
    while (auto line = splitter.Next()) lines.emplace_back(line->forController, line->text);
    // The escaped pluses keep "++X+" from passing as a controller command, and the empty line at
    // the end gives no entry.
    const std::vector<std::pair<bool, std::string>> expected = {
        {true, "mode 1"},           {true, "auto 0"}, {true, "eoi 1"}, {true, "eos 2"},
        {true, "read_tmo_ms 3000"}, {true, "addr 5"}, {false, "++X+"}, {true, "read eoi"},
    };
    EXPECT_EQ(lines, expected);
    // An unfinished line is held until its line feed arrives.
    splitter.Append("++cl");
    EXPECT_FALSE(splitter.Next());
    splitter.Append("r\n");
    const auto clear = splitter.Next();
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->forController);
    EXPECT_EQ(clear->text, "clr");
}

} // namespace
