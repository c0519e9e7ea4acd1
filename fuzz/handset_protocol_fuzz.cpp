// Arbitrary bytes from the line into the frame decoder, in pieces of a size the input
// picks, and every packet it yields (and the raw input itself) into every response
// parser, as exactly sized heap copies so any read past a packet is caught. The input
// framed as a packet must decode to itself, in pieces too; the input as text also goes
// through the port pattern.
#include "diag_frame.h"
#include "diag_packets.h"
#include "port_pattern.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

void ParseAll(const std::vector<std::uint8_t>& packet)
{
    const std::span<const std::uint8_t> p(packet);
    for (const std::uint8_t command : {diag::kCmdNvRead, diag::kCmdNvWrite}) {
        if (const auto nv = diag::ParseNvPacket(p, command)) Check(diag::EncodeNvPacket(*nv) == packet);
    }
    diag::ParseSpcRequest(p);
    if (const auto result = diag::ParseSpcResponse(p)) Check(packet.size() >= 2 && *result == packet[1]);
    if (const auto id = diag::ParseExtBuildIdResponse(p)) {
        Check(id->sw_version.size() + id->model.size() + diag::kBuildIdHeaderSize <= packet.size());
    }
    const auto texts = diag::ParseBuildIdTexts(p);
    Check(texts.sw_version.size() + texts.model.size() <= packet.size());

    static const std::vector<std::uint8_t> requests[] = {
        diag::BuildVersionRequest(),
        diag::BuildNvRequest(diag::kCmdNvRead, 1943, {}),
        diag::BuildNvRequest(diag::kCmdNvWrite, 570, {}),
        diag::BuildSpcRequest(std::span<const char, 6>("000000", 6)),
        diag::BuildExtBuildIdRequest(),
    };
    for (const auto& request : requests) {
        diag::MatchReply(request, p);
        diag::MatchReply(p, request);
    }
}

std::vector<diag::Packet> FeedInPieces(std::span<const std::uint8_t> bytes, std::size_t piece)
{
    diag::FrameDecoder decoder;
    std::vector<diag::Packet> packets;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        auto more = decoder.Feed(bytes.subspan(at, std::min(piece, bytes.size() - at)));
        packets.insert(packets.end(), more.begin(), more.end());
    }
    return packets;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::span<const std::uint8_t> line(data + 1, size - 1);

    for (const diag::Packet& packet : FeedInPieces(line, piece)) {
        Check(!packet.empty() && packet.size() <= diag::kMaxPacketSize);
        ParseAll(std::vector<std::uint8_t>(packet.begin(), packet.end()));
    }

    const std::vector<std::uint8_t> whole(line.begin(), line.end());
    ParseAll(whole);
    const auto framed = FeedInPieces(diag::EncodeFrame(whole), piece);
    if (!whole.empty() && whole.size() <= diag::kMaxPacketSize) Check(framed.size() == 1 && framed[0] == whole);

    const std::string text(line.begin(), line.end());
    if (const auto path = diag::ExpandPortPattern(text, data[0])) Check(diag::IsPortPatternValid(text));
    return 0;
}
