// The simulated handset's answers, request by request, without a port: NV memory, SPC,
// refusals, and each fault.
#include "sim_handset.h"

#include <gtest/gtest.h>

#include <vector>

#include "diag_frame.h"
#include "diag_packets.h"

namespace {

using handset_sim::SimHandset;

// The packet the frame carries, or none when it does not decode.
std::optional<diag::Packet> Unframe(const std::vector<std::uint8_t>& frame)
{
    // A new decoder for each call, so that bytes left from an earlier broken frame cannot spoil
    // this one.
    diag::FrameDecoder decoder;
    auto packets = decoder.Feed(frame);
    // An empty answer and a frame with a bad CRC both end here, so tests that must tell silence
    // from damage look at the raw bytes first.
    if (packets.size() != 1) return std::nullopt;
    return packets[0];
}

// Sends one NV request through the full path of build, answer, unframe and parse. Only the first
// data byte is chosen, which is enough to tell values apart. When the answer is missing or
// malformed the test is marked failed and an empty packet comes back, so the caller goes on
// without reading an empty optional. Use it only where an answer is due.
diag::NvPacket AskNv(SimHandset& handset, std::uint8_t command, std::uint16_t item, std::uint8_t first = 0)
{
    const std::uint8_t data[1] = {first};
    const auto answer = Unframe(handset.Answer(diag::BuildNvRequest(command, item, data)));
    EXPECT_TRUE(answer);
    const auto nv = diag::ParseNvPacket(answer.value_or(diag::Packet{}), command);
    EXPECT_TRUE(nv);
    return nv.value_or(diag::NvPacket{});
}

// A handset answers nothing before its first connection, so most tests start from here.
SimHandset Connected()
{
    SimHandset handset;
    handset.Connect();
    return handset;
}

TEST(SimHandset, NvItemsAreNeverWrittenUntilWritten)
{
    SimHandset handset = Connected();
    EXPECT_EQ(AskNv(handset, diag::kCmdNvRead, 1943).status, diag::kNvStatusNotActive);
    // Reading must not mark the memory as changed. Only the write below does, and taking the mark
    // clears it, so the second take after that write gives false.
    EXPECT_FALSE(handset.TakeMemoryChanged());
    EXPECT_EQ(AskNv(handset, diag::kCmdNvWrite, 1943, 0xCD).status, diag::kNvStatusDone);
    EXPECT_TRUE(handset.TakeMemoryChanged());
    EXPECT_FALSE(handset.TakeMemoryChanged());
    const auto read = AskNv(handset, diag::kCmdNvRead, 1943);
    EXPECT_EQ(read.status, diag::kNvStatusDone);
    EXPECT_EQ(read.data[0], 0xCD);
    EXPECT_EQ(read.item, 1943);
}

// The count of 2 is used up by one write and one read, since either kind of request takes from it.
// The refused 9 is not stored, so the third request finds the old 4. Asking for 569 in between
// shows that the fault belongs to one item and does not touch others.
TEST(SimHandset, FailedItemFailsItsCountThenWorksAndKeepsItsMemory)
{
    SimHandset handset = Connected();
    handset.memory[567][0] = 4;
    handset.faults.fail_item[567] = 2;
    EXPECT_EQ(AskNv(handset, diag::kCmdNvWrite, 567, 9).status, diag::kNvStatusFailed);
    EXPECT_EQ(AskNv(handset, diag::kCmdNvRead, 567).status, diag::kNvStatusFailed);
    EXPECT_EQ(handset.memory[567][0], 4);
    EXPECT_EQ(AskNv(handset, diag::kCmdNvRead, 569).status, diag::kNvStatusNotActive);
    const auto read = AskNv(handset, diag::kCmdNvRead, 567);
    EXPECT_EQ(read.status, diag::kNvStatusDone);
    EXPECT_EQ(read.data[0], 4);
}

// The handset answers once its number of connections has reached answer_from_connection: with 3
// set, two connections stay silent, while the third and the fourth answer. The silent flag wins
// over any number of connections.
TEST(SimHandset, SilenceFaults)
{
    const struct {
        const char* what;
        int connections;
        int answer_from;
        bool silent;
        bool answers;
    } cases[] = {
        {"answers", 1, 1, false, true},
        {"before the nth connection", 2, 3, false, false},
        {"on the nth connection", 3, 3, false, true},
        {"after the nth connection", 4, 3, false, true},
        {"silent", 5, 1, true, false},
        {"not connected yet", 0, 1, false, false},
    };
    for (const auto& c : cases) {
        SimHandset handset;
        for (int i = 0; i < c.connections; ++i) handset.Connect();
        handset.faults.answer_from_connection = c.answer_from;
        handset.faults.silent = c.silent;
        EXPECT_EQ(!handset.Answer(diag::BuildVersionRequest()).empty(), c.answers) << c.what;
        // A request is logged even when nothing is sent back. ASSERT is needed because the next
        // lines index the first entry.
        ASSERT_EQ(handset.Requests().size(), 1u) << c.what;
        EXPECT_EQ(handset.Requests()[0].answered, c.answers) << c.what;
        EXPECT_EQ(handset.Requests()[0].connection, c.connections) << c.what;
    }
}

TEST(SimHandset, CorruptedCrcsAreUsedUp)
{
    SimHandset handset = Connected();
    handset.faults.corrupt_crc = 2;
    for (int i = 0; i < 2; ++i) {
        const auto frame = handset.Answer(diag::BuildVersionRequest());
        // The frame is sent, only damaged. Silence would be a different fault, and Unframe alone
        // cannot tell the two apart.
        EXPECT_FALSE(frame.empty());
        EXPECT_FALSE(Unframe(frame)) << i;
    }
    EXPECT_TRUE(Unframe(handset.Answer(diag::BuildVersionRequest())));
}

// The item is stored although the answer to the write is damaged, so a station that gets no good
// answer cannot conclude that nothing was written. The read before it is answered well and does
// not use up the count of 1.
TEST(SimHandset, BrokenWriteAnswerStillWritesTheItem)
{
    SimHandset handset = Connected();
    handset.faults.corrupt_write[1943] = 1;
    const std::uint8_t data[1] = {0x29};
    EXPECT_TRUE(Unframe(handset.Answer(diag::BuildNvRequest(diag::kCmdNvRead, 1943, data)))) << "reads are answered";
    EXPECT_FALSE(Unframe(handset.Answer(diag::BuildNvRequest(diag::kCmdNvWrite, 1943, data))));
    EXPECT_EQ(handset.memory.at(1943)[0], 0x29);
    EXPECT_EQ(AskNv(handset, diag::kCmdNvWrite, 1943, 0x2A).status, diag::kNvStatusDone) << "used up";
}

// The counterpart of the broken answer: here the frame is good, its status says failed, and the
// item stays unwritten.
TEST(SimHandset, RefusedWriteLeavesTheItemAndReadsWork)
{
    SimHandset handset = Connected();
    handset.faults.refuse_write[1943] = 1;
    EXPECT_EQ(AskNv(handset, diag::kCmdNvWrite, 1943, 0x29).status, diag::kNvStatusFailed);
    // contains() is used because memory[1943] would create the item and spoil the read that
    // follows.
    EXPECT_FALSE(handset.memory.contains(1943));
    EXPECT_EQ(AskNv(handset, diag::kCmdNvRead, 1943, 0).status, diag::kNvStatusNotActive);
    EXPECT_EQ(AskNv(handset, diag::kCmdNvWrite, 1943, 0x2A).status, diag::kNvStatusDone) << "used up";
}

// A write to another item passes, then the write to 1943 is neither stored nor answered, and from
// there on even a version request gets silence.
TEST(SimHandset, HangAtWriteLeavesTheItemUnwrittenAndAnswersNothingMore)
{
    SimHandset handset = Connected();
    handset.faults.hang_at_write = 1943;
    const std::uint8_t data[1] = {0x29};
    EXPECT_TRUE(Unframe(handset.Answer(diag::BuildNvRequest(diag::kCmdNvWrite, 567, data)))) << "another item";
    EXPECT_TRUE(handset.Answer(diag::BuildNvRequest(diag::kCmdNvWrite, 1943, data)).empty());
    EXPECT_FALSE(handset.memory.contains(1943));
    EXPECT_TRUE(handset.Answer(diag::BuildVersionRequest()).empty());
    // The hang holds through the silent flag, so clearing it brings the handset back. The trigger
    // itself is spent, and the same write now succeeds.
    handset.faults.silent = false;
    EXPECT_EQ(AskNv(handset, diag::kCmdNvWrite, 1943, 0x2A).status, diag::kNvStatusDone) << "once";
}

// One answer holds two kinds of damage: noise that the decoder drops, and a packet that passes its
// CRC and has the right command but that ParseNvPacket refuses. A reader that checks only the CRC
// or the command byte would take it. The second request gets a proper answer.
TEST(SimHandset, GarbageIsNoiseAndAFrameThatNoReaderTakes)
{
    SimHandset handset = Connected();
    handset.faults.garbage = 1;
    const auto request = diag::BuildNvRequest(diag::kCmdNvRead, 1943, {});
    const auto bytes = handset.Answer(request);
    ASSERT_FALSE(bytes.empty());
    diag::FrameDecoder decoder;
    const auto packets = decoder.Feed(bytes);
    ASSERT_EQ(packets.size(), 1u) << "the noise fails its CRC, the packet passes it";
    EXPECT_EQ(packets[0][0], diag::kCmdNvRead);
    EXPECT_FALSE(diag::ParseNvPacket(packets[0], diag::kCmdNvRead));
    EXPECT_TRUE(diag::ParseNvPacket(Unframe(handset.Answer(request)).value(), diag::kCmdNvRead)) << "used up";
}

// A well-formed SPC request is answered with 1 for a match and 0 for none. A refusal is an error
// code, 0x15 or 0x13 here, followed by the whole request: 0x26 0x97 0x07, a read of item 1943
// (0x0797, low byte first) cut off before its data, returns as 0x15 0x26 0x97 0x07.
TEST(SimHandset, SpcIsComparedAndBadRequestsAreRefused)
{
    SimHandset handset = Connected();
    handset.identity.spc = "314159";
    const auto ask = [&](const diag::Packet& request) {
        // No decodable answer becomes an empty packet, which equals none of the expected ones.
        return Unframe(handset.Answer(request)).value_or(diag::Packet{});
    };
    // The parentheses round the expected packet keep the comma in its braces from splitting the
    // macro's arguments.
    EXPECT_EQ(ask(diag::BuildSpcRequest(std::span<const char, 6>("314159", 6))), (diag::Packet{0x41, 1}));
    EXPECT_EQ(ask(diag::BuildSpcRequest(std::span<const char, 6>("000000", 6))), (diag::Packet{0x41, 0}));
    EXPECT_EQ(ask(diag::Packet{0x41, '3'}), (diag::Packet{0x15, 0x41, '3'}));
    EXPECT_EQ(ask(diag::Packet{0x26, 0x97, 0x07}), (diag::Packet{0x15, 0x26, 0x97, 0x07}));
    EXPECT_EQ(ask(diag::Packet{0x4B, 11, 0}), (diag::Packet{0x13, 0x4B, 11, 0}));
}

TEST(SimHandset, BuildIdentifierCarriesTheIdentity)
{
    SimHandset handset = Connected();
    handset.identity.model = "C3100";
    handset.identity.sw_version = "V7";
    // value() throws when the answer does not decode, which ends the test there. The identity is
    // set after connecting, so it must be read at the time of the request.
    const auto id = diag::ParseExtBuildIdResponse(Unframe(handset.Answer(diag::BuildExtBuildIdRequest())).value());
    ASSERT_TRUE(id);
    EXPECT_EQ(id->model, "C3100");
    EXPECT_EQ(id->sw_version, "V7");
}

} // namespace
