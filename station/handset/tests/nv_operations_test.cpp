// The station's NV operations against a simulated handset over a real pseudo-terminal:
// byte orders of each item, the attempt loop, and the rules for never-written items,
// bad MEID and ESN texts and the two serial-number halves.
#include "nv_operations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "diag_packets.h"
#include "handset_fixture.h"

namespace {

using handset_sim::ItemData;

ItemData Bytes8(std::initializer_list<std::uint8_t> bytes)
{
    ItemData item{};
    std::copy(bytes.begin(), bytes.end(), item.begin());
    return item;
}

using NvOperations = HandsetOnPty;

TEST_F(NvOperations, NeverWrittenMeidReadsAsZerosAfterOneAttempt)
{
    char meid[16] = "junk";
    EXPECT_EQ(Read_MEID(handle, meid, 3), 1);
    EXPECT_STREQ(meid, "00000000000000");
    EXPECT_EQ(sim.CountNv(diag::kCmdNvRead, 1943), 1);
}

TEST_F(NvOperations, MeidIsStoredLeastSignificantByteFirstAndReadsBack)
{
    ASSERT_EQ(WriteMEID(handle, "0123456789ABCD1", 3), 1);
    EXPECT_EQ(sim.Item(1943), Bytes8({0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01, 0x00}));
    char back[16] = {};
    EXPECT_EQ(Read_MEID(handle, back, 3), 1);
    EXPECT_STREQ(back, "0123456789ABCD");
}

TEST_F(NvOperations, MeidReadIgnoresTheEighthByte)
{
    sim.SetItem(1943, Bytes8({0x29, 0x23, 0x00, 0x00, 0x00, 0x00, 0xA0, 0xFF}));
    char meid[16] = {};
    EXPECT_EQ(Read_MEID(handle, meid, 1), 1);
    EXPECT_STREQ(meid, "A0000000002329");
}

TEST_F(NvOperations, BadMeidTextIsRefusedWithoutAnyExchange)
{
    // 0123456789ABCD has the check digit 1, A0000000002320 the digit C.
    for (const char* text :
         {"0123456789ABCD0", "A0000000002320c", "0123456789ABCG1", "01234567-9ABCD1", "0123456789ABC", ""}) {
        EXPECT_EQ(WriteMEID(handle, text, 3), 0) << text;
    }
    EXPECT_EQ(WriteMEID(handle, nullptr, 3), 0);
    EXPECT_TRUE(sim.Requests().empty());
    EXPECT_FALSE(sim.Item(1943));
    EXPECT_EQ(WriteMEID(handle, "A0000000002320C", 1), 1);
}

TEST_F(NvOperations, EsnByteOrderBothWays)
{
    sim.SetItem(0, Bytes8({0x0D, 0x0C, 0x0B, 0x0A}));
    char esn[9] = {};
    EXPECT_EQ(ReadESN(handle, esn, 3), 1);
    EXPECT_STREQ(esn, "0A0B0C0D");

    sim.EraseItem(0);
    ASSERT_EQ(WriteESN(handle, "0A0B0C0D", 3), 1);
    EXPECT_EQ(sim.Item(0), Bytes8({0x0D, 0x0C, 0x0B, 0x0A}));
}

TEST_F(NvOperations, NeverWrittenEsnGivesFiveAtOnceAndLeavesTheText)
{
    char esn[9] = "KEEPME!";
    EXPECT_EQ(ReadESN(handle, esn, 3), 5);
    EXPECT_STREQ(esn, "KEEPME!");
    EXPECT_EQ(sim.CountNv(diag::kCmdNvRead, 0), 1);
}

TEST_F(NvOperations, EsnTextThatIsNotEightHexDigitsIsRefusedWithoutAnyExchange)
{
    for (const char* text : {"0A0B0C0", "0A0B0C0G", "", "0A0B 0C0"}) EXPECT_EQ(WriteESN(handle, text, 3), 0) << text;
    EXPECT_TRUE(sim.Requests().empty());
}

TEST_F(NvOperations, FailingFirstSerialHalfLeavesTheSecondUntouched)
{
    const handset_sim::SerialBytes sn{1, 2, 10, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    sim.SetSerialNumber(sn);
    sim.FailItem(567, 3);
    unsigned char out[16] = {};
    EXPECT_EQ(ReadSN(handle, out, 3), 0);
    EXPECT_EQ(sim.CountNv(diag::kCmdNvRead, 567), 3);
    EXPECT_EQ(sim.CountNv(diag::kCmdNvRead, 569), 0);

    sim.FailItem(567, 1);
    const unsigned char other[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(WriteSN(handle, other, 1), 0);
    EXPECT_EQ(sim.CountNv(diag::kCmdNvWrite, 569), 0);
    EXPECT_EQ(sim.SerialNumber(), sn);
}

TEST_F(NvOperations, SerialHalvesGetTheirOwnAttempts)
{
    const handset_sim::SerialBytes sn{1, 2, 10, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    sim.SetSerialNumber(sn);
    sim.FailItem(567, 2);
    sim.FailItem(569, 2);
    unsigned char out[16] = {};
    ASSERT_EQ(ReadSN(handle, out, 3), 1);
    EXPECT_EQ(std::memcmp(out, sn.data(), 16), 0);
    EXPECT_EQ(sim.CountNv(diag::kCmdNvRead, 567), 3);
    EXPECT_EQ(sim.CountNv(diag::kCmdNvRead, 569), 3);

    const unsigned char next[16] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};
    ASSERT_EQ(WriteSN(handle, next, 1), 1);
    EXPECT_EQ(sim.Item(567), Bytes8({3, 1, 4, 1, 5, 9, 2, 6}));
    EXPECT_EQ(sim.Item(569), Bytes8({5, 3, 5, 8, 9, 7, 9, 3}));
}

TEST_F(NvOperations, AttemptLoopStopsAtFirstSuccessAndGivesUpAfterTheLast)
{
    const struct {
        int failures;
        int attempts;
        int result;
        int requests;
    } cases[] = {
        {0, 0, 0, 0}, {0, 3, 1, 1}, {2, 3, 1, 3}, {3, 3, 0, 3}, {5, 2, 0, 2},
    };
    const unsigned char flags[8] = {1, 1, 0, 0, 0, 0, 0, 0};
    for (const auto& c : cases) {
        sim.ClearRequests();
        sim.FailItem(570, c.failures);
        EXPECT_EQ(WriteProcessCtrl(handle, flags, c.attempts), c.result) << c.failures << "/" << c.attempts;
        EXPECT_EQ(sim.CountNv(diag::kCmdNvWrite, 570), c.requests) << c.failures << "/" << c.attempts;
    }
}

TEST_F(NvOperations, ProcessFlagsMoveUnchanged)
{
    const unsigned char flags[8] = {1, 1, 1, 0, 0, 0, 0, 2};
    ASSERT_EQ(WriteProcessCtrl(handle, flags, 3), 1);
    EXPECT_EQ(sim.Item(570), Bytes8({1, 1, 1, 0, 0, 0, 0, 2}));
    unsigned char back[8] = {};
    ASSERT_EQ(ReadProcessCtrl(handle, back, 3), 1);
    EXPECT_EQ(std::memcmp(back, flags, 8), 0);
}

TEST_F(NvOperations, NeverWrittenFlagsFailAfterEveryAttempt)
{
    unsigned char flags[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(ReadProcessCtrl(handle, flags, 3), 0);
    EXPECT_EQ(sim.CountNv(diag::kCmdNvRead, 570), 3);
    EXPECT_EQ(flags[0], 7);
}

TEST_F(NvOperations, ModeByteReadWriteAndTheFailedReadLeaves255)
{
    ASSERT_EQ(Write_NV_FTM_Mode(handle, 1, 3), 1);
    EXPECT_EQ(sim.Mode(), 1);
    unsigned char mode = 0;
    EXPECT_EQ(Read_NV_FTM_Mode(handle, &mode, 3), 1);
    EXPECT_EQ(mode, 1);

    sim.FailItem(453, 3);
    mode = 0;
    EXPECT_EQ(Read_NV_FTM_Mode(handle, &mode, 3), 0);
    EXPECT_EQ(mode, 255);

    mode = 0;
    EXPECT_EQ(Read_NV_FTM_Mode(0, &mode, 3), 0);
    EXPECT_EQ(mode, 255);
}

TEST_F(NvOperations, MaxMinAndBatteryAdcBytesAreSwapped)
{
    sim.SetItem(493, Bytes8({0x11, 0x22, 0x33}));
    unsigned char first = 0;
    unsigned char second = 0;
    ASSERT_EQ(ReadNV_MAX_MIN(handle, &first, &second, 3), 1);
    EXPECT_EQ(first, 0x22);
    EXPECT_EQ(second, 0x11);

    ASSERT_EQ(Write_VBAT_ADC_Value(handle, 0x1AB, 0x2CD, 3), 1);
    EXPECT_EQ(sim.Item(90), Bytes8({0xCD, 0xAB}));
}

TEST_F(NvOperations, BackupWritesItem178WithoutData)
{
    sim.FailItem(178, 1);
    EXPECT_EQ(BackUpdata(handle, 2), 1);
    EXPECT_EQ(sim.CountNv(diag::kCmdNvWrite, 178), 2);
    EXPECT_EQ(sim.Item(178), ItemData{});
}

TEST_F(NvOperations, UnreachableHandsetFailsEveryOperation)
{
    char text[16] = "untouched";
    unsigned char bytes[16] = {};
    EXPECT_EQ(Read_MEID(0, text, 3), 0);
    EXPECT_EQ(ReadESN(0, text, 3), 0);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(ReadSN(0, bytes, 3), 0);
    EXPECT_EQ(WriteMEID(0, "0123456789ABCD1", 3), 0);
    EXPECT_EQ(BackUpdata(0, 2), 0);
}

TEST_F(NvOperations, VersionAndModelFromTheBuildIdentifier)
{
    sim.SetSoftwareVersion("M6500_V1.07");
    sim.SetModel("C3100");
    char sw[kVerModelTextSize] = {};
    char model[kVerModelTextSize] = {};
    ASSERT_EQ(GetVer_Model(handle, sw, model, 1), 1);
    EXPECT_STREQ(sw, "M6500_V1.07");
    EXPECT_STREQ(model, "C3100");

    sim.SetSoftwareVersion("");
    ASSERT_EQ(GetVer_Model(handle, sw, model, 1), 1);
    EXPECT_STREQ(sw, "");
    EXPECT_STREQ(model, "C3100");
}

TEST_F(NvOperations, VersionAndModelNeverReadPastTheReportedLength)
{
    const struct {
        std::size_t sw_length;
        std::size_t expect_sw;
        const char* expect_model;
    } cases[] = {
        {200, 128, ""},  // the answer is cut to the 140-byte buffer, without a terminator
        {127, 127, ""},  // the version's terminator is the buffer's last byte
        {126, 126, "M"}, // the model starts in the last byte and is cut there
    };
    for (const auto& c : cases) {
        sim.SetSoftwareVersion(std::string(c.sw_length, 'V'));
        sim.SetModel("MODEL");
        char sw[kVerModelTextSize];
        char model[kVerModelTextSize];
        ASSERT_EQ(GetVer_Model(handle, sw, model, 1), 1) << c.sw_length;
        EXPECT_EQ(std::strlen(sw), c.expect_sw) << c.sw_length;
        EXPECT_STREQ(model, c.expect_model) << c.sw_length;
    }
}

TEST_F(NvOperations, VersionRequestIsTriedAgainAfterABadFrame)
{
    sim.CorruptCrc(1);
    char sw[kVerModelTextSize] = {};
    char model[kVerModelTextSize] = {};
    EXPECT_EQ(GetVer_Model(handle, sw, model, 2), 1);
    EXPECT_STREQ(model, "MEIDSIM");
}

} // namespace
