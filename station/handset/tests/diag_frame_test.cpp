// Frame codec of the diagnostic line: CRC-16/X.25 against known values, byte stuffing of
// the flag and escape bytes, and the decoder's handling of broken frames.
#include "diag_frame.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

TEST(Crc16X25, KnownValues)
{
    const struct {
        Bytes data;
        std::uint16_t crc;
    } cases[] = {
        {Text("123456789"), 0x906E},
        {Bytes{}, 0x0000},
        {Bytes{0x00}, 0xF078}, // the version request, 00 78 F0 on the line
    };
    for (const auto& c : cases) EXPECT_EQ(diag::Crc16X25(c.data), c.crc) << c.data.size();
}

TEST(EncodeFrame, AppendsCrcLowByteFirstAndFlag)
{
    const Bytes frame = diag::EncodeFrame(Text("123456789"));
    Bytes expected = Text("123456789");
    expected.insert(expected.end(), {0x6E, 0x90, 0x7E});
    EXPECT_EQ(frame, expected);
}

TEST(EncodeFrame, EscapesFlagAndEscapeBytes)
{
    const Bytes packet{0x7E, 0x01, 0x7D, 0x5E, 0x5D};
    const Bytes frame = diag::EncodeFrame(packet);
    const Bytes body{0x7D, 0x5E, 0x01, 0x7D, 0x5D, 0x5E, 0x5D};
    ASSERT_GE(frame.size(), body.size() + 3);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + static_cast<long>(body.size())), body);
    EXPECT_EQ(frame.back(), 0x7E);
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) EXPECT_NE(frame[i], 0x7E) << i;
}

TEST(EncodeFrame, EscapesCrcBytes)
{
    // Search a packet whose CRC holds a flag or escape byte; its frame must still carry a
    // single flag, at the end, and decode to the packet.
    for (int v = 0; v < 65536; ++v) {
        const Bytes packet{static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
        const std::uint16_t crc = diag::Crc16X25(packet);
        const std::uint8_t lo = crc & 0xFF;
        const std::uint8_t hi = crc >> 8;
        if (lo != 0x7E && lo != 0x7D && hi != 0x7E && hi != 0x7D) continue;
        const Bytes frame = diag::EncodeFrame(packet);
        for (std::size_t i = 0; i + 1 < frame.size(); ++i) ASSERT_NE(frame[i], 0x7E) << v;
        diag::FrameDecoder decoder;
        const auto packets = decoder.Feed(frame);
        ASSERT_EQ(packets.size(), 1u) << v;
        EXPECT_EQ(packets[0], packet);
    }
}

TEST(FrameDecoder, RoundTripsAcrossArbitrarySplits)
{
    const Bytes a{0x26, 0x7E, 0x7D, 0x00, 0xFF};
    const Bytes b{0x7C, 0x01};
    Bytes stream = diag::EncodeFrame(a);
    const Bytes fb = diag::EncodeFrame(b);
    stream.insert(stream.end(), fb.begin(), fb.end());
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        diag::FrameDecoder decoder;
        auto got = decoder.Feed(std::span(stream).first(cut));
        auto rest = decoder.Feed(std::span(stream).subspan(cut));
        got.insert(got.end(), rest.begin(), rest.end());
        ASSERT_EQ(got.size(), 2u) << cut;
        EXPECT_EQ(got[0], a);
        EXPECT_EQ(got[1], b);
    }
}

TEST(FrameDecoder, DropsBrokenFramesAndRecovers)
{
    const Bytes good = diag::EncodeFrame(Bytes{0x00});
    Bytes bad_crc = good;
    bad_crc[1] ^= 0x01;
    const struct {
        const char* what;
        Bytes junk;
    } cases[] = {
        {"bad CRC", bad_crc},
        {"empty frames", Bytes{0x7E, 0x7E}},
        {"too short for a CRC", Bytes{0x00, 0x01, 0x7E}},
        {"escape before the flag", Bytes{0x00, 0x78, 0xF0, 0x7D, 0x7E}},
        {"longer than a packet may be", Bytes(diag::kMaxPacketSize + 3, 0x41)},
    };
    for (const auto& c : cases) {
        Bytes stream = c.junk;
        if (stream.back() != 0x7E) stream.push_back(0x7E);
        stream.insert(stream.end(), good.begin(), good.end());
        diag::FrameDecoder decoder;
        const auto packets = decoder.Feed(stream);
        ASSERT_EQ(packets.size(), 1u) << c.what;
        EXPECT_EQ(packets[0], Bytes{0x00}) << c.what;
    }
}

TEST(FrameDecoder, AcceptsTheLargestPacket)
{
    const Bytes packet(diag::kMaxPacketSize, 0x7D);
    diag::FrameDecoder decoder;
    const auto packets = decoder.Feed(diag::EncodeFrame(packet));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], packet);
}

TEST(FrameDecoder, ResetForgetsAPartialFrame)
{
    const Bytes good = diag::EncodeFrame(Bytes{0x41, 0x01});
    diag::FrameDecoder decoder;
    EXPECT_TRUE(decoder.Feed(std::span(good).first(2)).empty());
    decoder.Reset();
    EXPECT_TRUE(decoder.Feed(std::span(good).subspan(2)).empty());
    EXPECT_EQ(decoder.Feed(good).size(), 1u);
}

} // namespace
