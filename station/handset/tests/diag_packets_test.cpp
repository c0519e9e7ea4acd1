// Request builders and response parsers of the diagnostic packets, the rule that pairs an
// answer with its request, and the port pattern.
#include "diag_packets.h"
#include "port_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(NvRequest, HasTheItemLittleEndianTheDataZeroPaddedAndStatusZero)
{
    const Bytes data{0xCD, 0xAB, 0x89};
    const Bytes p = diag::BuildNvRequest(diag::kCmdNvWrite, 1943, data);
    ASSERT_EQ(p.size(), diag::kNvPacketSize);
    EXPECT_EQ(p[0], 0x27);
    EXPECT_EQ(p[1], 0x97);
    EXPECT_EQ(p[2], 0x07);
    EXPECT_EQ(Bytes(p.begin() + 3, p.begin() + 6), data);
    for (std::size_t i = 6; i < p.size(); ++i) EXPECT_EQ(p[i], 0) << i;
}

TEST(NvPacket, ParsesOnlyItsCommandAtItsExactSize)
{
    diag::NvPacket nv;
    nv.command = diag::kCmdNvRead;
    nv.item = 570;
    nv.data[7] = 1;
    nv.status = 5;
    const Bytes p = diag::EncodeNvPacket(nv);
    const auto back = diag::ParseNvPacket(p, diag::kCmdNvRead);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->item, 570);
    EXPECT_EQ(back->data[7], 1);
    EXPECT_EQ(back->status, 5);

    EXPECT_FALSE(diag::ParseNvPacket(p, diag::kCmdNvWrite));
    EXPECT_FALSE(diag::ParseNvPacket(std::span(p).first(p.size() - 1), diag::kCmdNvRead));
    Bytes longer = p;
    longer.push_back(0);
    EXPECT_FALSE(diag::ParseNvPacket(longer, diag::kCmdNvRead));
}

TEST(SpcPackets, CarrySixCharactersAndAResultByte)
{
    const Bytes req = diag::BuildSpcRequest(std::span<const char, 6>("123456", 6));
    EXPECT_EQ(req, (Bytes{0x41, '1', '2', '3', '4', '5', '6'}));
    EXPECT_EQ(diag::ParseSpcResponse(Bytes{0x41, 1}), 1);
    EXPECT_EQ(diag::ParseSpcResponse(Bytes{0x41, 0}), 0);
    EXPECT_FALSE(diag::ParseSpcResponse(Bytes{0x41}));
    EXPECT_FALSE(diag::ParseSpcResponse(Bytes{0x42, 1}));
}

TEST(ExtBuildId, ReadsHeaderNumbersAndBothTexts)
{
    const Bytes p = diag::BuildExtBuildIdResponse({0x11223344, 0x00000A0B, "V1.2", "X100"});
    const auto id = diag::ParseExtBuildIdResponse(p);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->hw_version, 0x11223344u);
    EXPECT_EQ(id->model_number, 0x0A0Bu);
    EXPECT_EQ(id->sw_version, "V1.2");
    EXPECT_EQ(id->model, "X100");
    EXPECT_FALSE(diag::ParseExtBuildIdResponse(std::span(p).first(11)));
}

TEST(BuildIdTexts, StopAtTerminatorOrPacketEnd)
{
    const Bytes header(12, 0x7C);
    const struct {
        const char* what;
        std::string tail;
        const char* sw;
        const char* model;
    } cases[] = {
        {"both terminated", std::string("SW\0MOD\0", 7), "SW", "MOD"},
        {"empty version, model still read", std::string("\0MOD\0", 5), "", "MOD"},
        {"model runs to the end", std::string("SW\0MO", 5), "SW", "MO"},
        {"version runs to the end", "SWSW", "SWSW", ""},
        {"nothing after the header", "", "", ""},
    };
    for (const auto& c : cases) {
        Bytes p = header;
        p.insert(p.end(), c.tail.begin(), c.tail.end());
        const auto texts = diag::ParseBuildIdTexts(p);
        EXPECT_EQ(texts.sw_version, c.sw) << c.what;
        EXPECT_EQ(texts.model, c.model) << c.what;
    }
    EXPECT_EQ(diag::ParseBuildIdTexts(Bytes{0x7C, 0, 0}).sw_version, "");
}

TEST(MatchReply, PairsAnswersAndRefusalsWithTheirRequest)
{
    const Bytes nv1943 = diag::BuildNvRequest(diag::kCmdNvRead, 1943, {});
    const Bytes nv567 = diag::BuildNvRequest(diag::kCmdNvRead, 567, {});
    const Bytes version = diag::BuildVersionRequest();
    using R = diag::Reply;
    const struct {
        const char* what;
        Bytes request;
        Bytes packet;
        R reply;
    } cases[] = {
        {"NV answer for the item", nv1943, nv1943, R::kAnswer},
        {"NV answer for another item", nv1943, nv567, R::kUnrelated},
        {"NV answer too short to name its item", nv1943, Bytes{0x26, 0x97}, R::kUnrelated},
        {"version answer", version, diag::BuildVersionResponse("M"), R::kAnswer},
        {"other command", version, Bytes{0x7C, 0}, R::kUnrelated},
        {"bad command refusal", version, Bytes{0x13, 0x00}, R::kRefused},
        {"bad parameter refusal of the item", nv1943, diag::BuildRefusal(0x14, nv1943), R::kRefused},
        {"bad length refusal of another item", nv1943, diag::BuildRefusal(0x15, nv567), R::kUnrelated},
        {"bad mode refusal, short", nv1943, Bytes{0x18, 0x26}, R::kRefused},
        {"refusal of another command", version, Bytes{0x13, 0x26}, R::kUnrelated},
        {"refusal without the request", version, Bytes{0x13}, R::kUnrelated},
        {"empty packet", version, Bytes{}, R::kUnrelated},
    };
    for (const auto& c : cases) EXPECT_EQ(diag::MatchReply(c.request, c.packet), c.reply) << c.what;
}

TEST(PortPattern, ExpandsOneNumberAndRefusesEverythingElse)
{
    const struct {
        const char* pattern;
        int number;
        const char* path; // null: refused
    } cases[] = {
        {"/dev/ttyUSB%d", 0, "/dev/ttyUSB0"},
        {"/tmp/meid-sim/ttyDIAG%d", 12, "/tmp/meid-sim/ttyDIAG12"},
        {"/tmp/100%%/port%d", 3, "/tmp/100%/port3"},
        {"/dev/ttyUSB%d", -1, nullptr},
        {"/dev/ttyUSB0", 0, nullptr},
        {"/dev/tty%d%d", 0, nullptr},
        {"/dev/%s%d", 0, nullptr},
        {"/dev/%n%d", 0, nullptr},
        {"/dev/tty%d%", 0, nullptr},
        {"/dev/tty%5d", 0, nullptr},
    };
    for (const auto& c : cases) {
        const auto path = diag::ExpandPortPattern(c.pattern, c.number);
        if (c.path == nullptr) {
            EXPECT_FALSE(path) << c.pattern;
        } else {
            ASSERT_TRUE(path) << c.pattern;
            EXPECT_EQ(*path, c.path);
        }
    }
}

} // namespace
