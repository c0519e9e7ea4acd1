// Layouts of the diagnostic requests and responses the station and the simulator use.
#include "diag_packets.h"

#include <algorithm>
#include <cstring>

namespace diag {

namespace {

void PutLe16(Packet& p, std::uint16_t v)
{
    p.push_back(static_cast<std::uint8_t>(v & 0xFF));
    p.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutLe32(Packet& p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

std::uint16_t Le16(std::span<const std::uint8_t> p, std::size_t at)
{
    return static_cast<std::uint16_t>(p[at] | (p[at + 1] << 8));
}

std::uint32_t Le32(std::span<const std::uint8_t> p, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[at + i]) << (8 * i);
    return v;
}

// The text from 'at' to its terminator or the end of the packet; 'at' moves past both.
std::string TakeText(std::span<const std::uint8_t> p, std::size_t& at)
{
    std::string text;
    while (at < p.size() && p[at] != 0) text.push_back(static_cast<char>(p[at++]));
    if (at < p.size()) ++at;
    return text;
}

void PutText(Packet& p, std::string_view text)
{
    p.insert(p.end(), text.begin(), text.end());
    p.push_back(0);
}

bool IsRefusalCode(std::uint8_t b)
{
    return b == kRspBadCommand || b == kRspBadParameter || b == kRspBadLength || b == kRspBadMode;
}

bool IsNvCommand(std::uint8_t b)
{
    return b == kCmdNvRead || b == kCmdNvWrite;
}

// The packet repeats the request's item bytes at 'at', when both carry them.
bool SameItem(std::span<const std::uint8_t> request, std::span<const std::uint8_t> packet, std::size_t at)
{
    if (request.size() < 3 || packet.size() < at + 2) return true;
    return packet[at] == request[1] && packet[at + 1] == request[2];
}

} // namespace

Packet BuildVersionRequest()
{
    return Packet{kCmdVersion};
}

Packet BuildNvRequest(std::uint8_t command, std::uint16_t item, std::span<const std::uint8_t> data)
{
    NvPacket nv;
    nv.command = command;
    nv.item = item;
    std::copy_n(data.begin(), std::min(data.size(), kNvDataSize), nv.data.begin());
    return EncodeNvPacket(nv);
}

Packet EncodeNvPacket(const NvPacket& nv)
{
    Packet p;
    p.reserve(kNvPacketSize);
    p.push_back(nv.command);
    PutLe16(p, nv.item);
    p.insert(p.end(), nv.data.begin(), nv.data.end());
    PutLe16(p, nv.status);
    return p;
}

std::optional<NvPacket> ParseNvPacket(std::span<const std::uint8_t> packet, std::uint8_t command)
{
    if (packet.size() != kNvPacketSize || packet[0] != command) return std::nullopt;
    NvPacket nv;
    nv.command = command;
    nv.item = Le16(packet, 1);
    std::copy_n(packet.begin() + 3, kNvDataSize, nv.data.begin());
    nv.status = Le16(packet, 3 + kNvDataSize);
    return nv;
}

Packet BuildSpcRequest(std::span<const char, kSpcLength> code)
{
    Packet p{kCmdSpc};
    for (const char c : code) p.push_back(static_cast<std::uint8_t>(c));
    return p;
}

std::optional<std::array<char, kSpcLength>> ParseSpcRequest(std::span<const std::uint8_t> packet)
{
    if (packet.size() != 1 + kSpcLength || packet[0] != kCmdSpc) return std::nullopt;
    std::array<char, kSpcLength> code{};
    for (std::size_t i = 0; i < kSpcLength; ++i) code[i] = static_cast<char>(packet[1 + i]);
    return code;
}

Packet BuildSpcResponse(bool accepted)
{
    return Packet{kCmdSpc, static_cast<std::uint8_t>(accepted ? 1 : 0)};
}

std::optional<std::uint8_t> ParseSpcResponse(std::span<const std::uint8_t> packet)
{
    if (packet.size() < 2 || packet[0] != kCmdSpc) return std::nullopt;
    return packet[1];
}

Packet BuildExtBuildIdRequest()
{
    return Packet{kCmdExtBuildId};
}

Packet BuildExtBuildIdResponse(const BuildId& id)
{
    Packet p{kCmdExtBuildId, 0, 0, 0};
    PutLe32(p, id.hw_version);
    PutLe32(p, id.model_number);
    PutText(p, id.sw_version);
    PutText(p, id.model);
    return p;
}

std::optional<BuildId> ParseExtBuildIdResponse(std::span<const std::uint8_t> packet)
{
    if (packet.size() < kBuildIdHeaderSize || packet[0] != kCmdExtBuildId) return std::nullopt;
    BuildId id;
    id.hw_version = Le32(packet, 4);
    id.model_number = Le32(packet, 8);
    BuildIdTexts texts = ParseBuildIdTexts(packet);
    id.sw_version = std::move(texts.sw_version);
    id.model = std::move(texts.model);
    return id;
}

BuildIdTexts ParseBuildIdTexts(std::span<const std::uint8_t> packet)
{
    BuildIdTexts texts;
    std::size_t at = kBuildIdHeaderSize;
    texts.sw_version = TakeText(packet, at);
    texts.model = TakeText(packet, at);
    return texts;
}

Packet BuildVersionResponse(std::string_view model)
{
    // Build date and time, then the model name in a field of eight bytes; the station
    // looks at none of it.
    static constexpr std::string_view kBuilt = "Jan 01 201000:00:00";
    Packet p;
    p.reserve(1 + kBuilt.size() + 8);
    p.push_back(kCmdVersion);
    p.insert(p.end(), kBuilt.begin(), kBuilt.end());
    std::array<char, 8> name{};
    std::memcpy(name.data(), model.data(), std::min(model.size(), name.size()));
    p.insert(p.end(), name.begin(), name.end());
    return p;
}

Packet BuildRefusal(std::uint8_t code, std::span<const std::uint8_t> request)
{
    Packet p;
    p.reserve(1 + request.size());
    p.push_back(code);
    p.insert(p.end(), request.begin(), request.end());
    return p;
}

Reply MatchReply(std::span<const std::uint8_t> request, std::span<const std::uint8_t> packet)
{
    if (request.empty() || packet.empty()) return Reply::kUnrelated;
    const bool nv = IsNvCommand(request[0]);
    if (packet[0] == request[0] && !IsRefusalCode(packet[0])) {
        if (nv && packet.size() < 3) return Reply::kUnrelated;
        return !nv || SameItem(request, packet, 1) ? Reply::kAnswer : Reply::kUnrelated;
    }
    if (IsRefusalCode(packet[0]) && packet.size() >= 2 && packet[1] == request[0]) {
        return !nv || SameItem(request, packet, 2) ? Reply::kRefused : Reply::kUnrelated;
    }
    return Reply::kUnrelated;
}

} // namespace diag
