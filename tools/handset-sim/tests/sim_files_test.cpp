// The simulator's NV memory file and its command line.
#include "nv_file.h"
#include "sim_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using handset_sim::ItemData;
using handset_sim::NvMemory;

// Drives the text form of NV memory, the saved file and the option parser through their public
// functions only, with no handset or port. Item maps are built by hand with Bytes, turned into
// text or a file, read back and compared whole, so a lost, added or altered item shows. Refusals
// are tested by the exception's type and by the piece of its message that leads the user to the
// bad line or option. Tests that touch the disk each work in a TempDir of their own, so no test
// depends on another.
ItemData Bytes(std::initializer_list<std::uint8_t> bytes)
{
    ItemData item{};
    // The copy does not check the target's size, so the list must fit in an item. The bytes after
    // it stay zero from the line above, which is what lets whole items be compared.
    std::copy(bytes.begin(), bytes.end(), item.begin());
    return item;
}

TEST(NvFile, RoundTripsEveryItemAndTrimsTrailingZeros)
{
    NvMemory memory;
    memory[1943] = Bytes({0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01});
    // An item of nothing but zeros is still a written item. Its line is the bare number, and it
    // must come back as present, not as missing.
    memory[178] = ItemData{};
    ItemData full{};
    full.fill(0xA5);
    // The highest number 16 bits can hold, with no zero byte to trim, so the longest line is tried
    // too.
    memory[65535] = full;
    const std::string text = handset_sim::FormatNvMemory(memory);
    // The line breaks on both sides pin the whole line: a zero pair left behind 01 would make the
    // search fail.
    EXPECT_NE(text.find("\n1943 CDAB8967452301\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n178\n"), std::string::npos) << text;
    EXPECT_EQ(handset_sim::ParseNvMemory(text), memory);
}

TEST(NvFile, BadLinesAreRefusedWithTheirNumber)
{
    const struct {
        std::string text;
        const char* line;
    } cases[] = {
        {"# ok\n1943 CDAB\nx 00\n", "line 3"},
        {"70000 00\n", "line 1"},
        {"12 ABC\n", "line 1"},
        {"12 GG\n", "line 1"},
        {"12 00\n\n12 01\n", "line 3"},
        {"5 " + std::string(258, '0') + "\n", "line 1"},
    };
    for (const auto& c : cases) {
        try {
            handset_sim::ParseNvMemory(c.text);
            // Reached only when the parser accepted the bad text. The loop then goes on, so one
            // run shows each case that fails.
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
        }
    }
    // Windows line ends are accepted: a line holding only a carriage return is blank, not a bad
    // item.
    EXPECT_TRUE(handset_sim::ParseNvMemory("# nothing\r\n\r\n").empty());
}

TEST(NvFile, SaveReplacesTheFileWholeAndLoadReadsItBack)
{
    TempDir dir;
    const std::string file = (dir.path() / "handset.nv").string();
    // A file that does not exist loads as no memory instead of throwing, unlike a file with a bad
    // line.
    EXPECT_FALSE(handset_sim::LoadNvFile(file));
    NvMemory memory;
    memory[570] = Bytes({1, 1});
    handset_sim::SaveNvFile(file, memory);
    memory[570] = Bytes({1, 1, 1});
    memory[0] = Bytes({0x0D, 0x0C, 0x0B, 0x0A});
    handset_sim::SaveNvFile(file, memory);
    EXPECT_EQ(handset_sim::LoadNvFile(file), memory);
    // One entry in the folder means that the second save left no helper file beside the real one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(NvFile, FailedSaveLeavesTheOldFile)
{
    TempDir dir;
    const std::string file = (dir.path() / "handset.nv").string();
    NvMemory memory;
    memory[453] = Bytes({1});
    handset_sim::SaveNvFile(file, memory);
    fs::create_directory(file + ".new"); // the new file cannot be made
    // An empty memory differs from the saved one, so the last check would notice if the failed
    // save had emptied or replaced the file.
    NvMemory other;
    EXPECT_THROW(handset_sim::SaveNvFile(file, other), std::runtime_error);
    EXPECT_EQ(handset_sim::LoadNvFile(file), memory);
}

// Lets a test write its arguments as a braced list. The views point at string literals, which live
// as long as the program.
handset_sim::CommandLine Parse(std::vector<std::string_view> args)
{
    return handset_sim::ParseCommandLine(args);
}

// Each option has its own byte layout. The MEID's first 14 digits are stored as pairs from the
// last to the first, so 01 23 .. CD becomes CD .. 23 01, and the 15th digit is dropped. The ESN is
// reversed likewise, the serial number takes one byte per digit (A is 10, F is 15), and --item
// keeps its bytes in the order typed.
TEST(CommandLine, PresetsLandInTheirItems)
{
    const auto cl = Parse({"--link",
                           "/tmp/x/ttyDIAG0",
                           "--meid",
                           "0123456789ABCD1",
                           "--esn",
                           "0A0B0C0D",
                           "--sn",
                           "12AF000000000000",
                           "--process-flags",
                           "11",
                           "--mode",
                           "1",
                           "--item",
                           "90=CDAB",
                           "--spc",
                           "123456",
                           "--model",
                           "C3100",
                           "--sw-version",
                           "V7",
                           "--answer-from-connection",
                           "4",
                           "--fail-item",
                           "567:3",
                           "--corrupt-crc",
                           "2",
                           "--corrupt-write",
                           "1943:3",
                           "--garbage",
                           "3",
                           "--babble",
                           "--silent",
                           "--nv",
                           "/tmp/x/h.nv"});
    const auto& o = cl.options;
    EXPECT_EQ(o.link_path, "/tmp/x/ttyDIAG0");
    EXPECT_EQ(o.nv_file, "/tmp/x/h.nv");
    EXPECT_EQ(o.presets.at(1943), Bytes({0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01, 0x00}));
    EXPECT_EQ(o.presets.at(0), Bytes({0x0D, 0x0C, 0x0B, 0x0A}));
    EXPECT_EQ(o.presets.at(567), Bytes({1, 2, 10, 15}));
    // at() throws for a missing item, so this also proves that 569 is preset though all its bytes
    // are zero.
    EXPECT_EQ(o.presets.at(569), ItemData{});
    EXPECT_EQ(o.presets.at(570), Bytes({1, 1}));
    EXPECT_EQ(o.presets.at(453), Bytes({1}));
    EXPECT_EQ(o.presets.at(90), Bytes({0xCD, 0xAB}));
    EXPECT_EQ(o.identity.spc, "123456");
    EXPECT_EQ(o.identity.model, "C3100");
    EXPECT_EQ(o.identity.sw_version, "V7");
    EXPECT_EQ(o.faults.answer_from_connection, 4);
    EXPECT_EQ(o.faults.fail_item.at(567), 3);
    EXPECT_EQ(o.faults.corrupt_crc, 2);
    EXPECT_EQ(o.faults.corrupt_write.at(1943), 3);
    EXPECT_EQ(o.faults.garbage, 3);
    EXPECT_TRUE(o.faults.babble);
    EXPECT_TRUE(o.faults.silent);
}

// The borders tried include 256, one more than a byte holds, connection 0 where counting starts at
// 1, lower-case hex in a serial number and a failing item without its count. An empty command line
// must name --link, which cannot be left out.
TEST(CommandLine, BadOptionsAreNamed)
{
    const struct {
        std::vector<std::string_view> args;
        const char* named;
    } cases[] = {
        {{}, "--link"},
        {{"--link", "/tmp/a0", "--meid", "0123"}, "--meid"},
        {{"--link", "/tmp/a0", "--esn", "0A0B0C0G"}, "--esn"},
        {{"--link", "/tmp/a0", "--sn", "12af000000000000"}, "--sn"},
        {{"--link", "/tmp/a0", "--mode", "256"}, "--mode"},
        {{"--link", "/tmp/a0", "--spc", "12345"}, "--spc"},
        {{"--link", "/tmp/a0", "--fail-item", "567"}, "--fail-item"},
        {{"--link", "/tmp/a0", "--answer-from-connection", "0"}, "--answer-from-connection"},
        {{"--link", "/tmp/a0", "--item", "90=ABC"}, "--item"},
        {{"--link", "/tmp/a0", "--frobnicate"}, "--frobnicate: is not an option"},
        {{"--link"}, "--link: wants a value"},
    };
    for (const auto& c : cases) {
        try {
            Parse(c.args);
            ADD_FAILURE() << c.named;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

TEST(CommandLine, HelpTellsHowToPutTheHandsetOnAStation)
{
    // Help is asked for beside a valid --link here, so the flag is seen to be set without any
    // other option being refused.
    EXPECT_TRUE(Parse({"--link", "/tmp/a0", "--help"}).help);
    const std::string help = handset_sim::HelpText();
    for (const char* needed :
         {"DiagPortPattern=/tmp/meid-sim/ttyDIAG%d", "[Common]", "ComPort=0", "--answer-from-connection", "--fail-item",
          "--corrupt-crc", "--corrupt-write", "--garbage", "--babble", "--silent", "--nv"}) {
        EXPECT_NE(help.find(needed), std::string::npos) << needed;
    }
}

} // namespace
