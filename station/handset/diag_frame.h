// Framing of the handset's diagnostic packets on the serial line: a packet is followed by
// its CRC-16/X.25 (least significant byte first), every 0x7E and 0x7D of packet and CRC is
// sent as 0x7D and the byte XOR 0x20, and a 0x7E ends the frame. Pure functions over bytes;
// the decoder keeps only the frame it is assembling, bounded in size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace diag {

using Packet = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kFlag = 0x7E;
inline constexpr std::uint8_t kEscape = 0x7D;
inline constexpr std::uint8_t kEscapeXor = 0x20;

// The largest packet the decoder accepts; a longer frame is discarded whole.
inline constexpr std::size_t kMaxPacketSize = 4096;

// CRC-16/X.25: reflected polynomial 0x8408, initial 0xFFFF, final complement.
std::uint16_t Crc16X25(std::span<const std::uint8_t> bytes);

// The frame that carries a packet, ending in the flag byte.
std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> packet);

// The frame of a packet with the given CRC in place of its own (how a line fault looks).
std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> packet, std::uint16_t crc);

// Assembles frames from bytes as they arrive, in pieces of any size. A frame that is
// empty, shorter than a command byte and its CRC, longer than kMaxPacketSize, holds an
// escape not followed by a byte, or fails its CRC is dropped without a trace.
class FrameDecoder {
public:
    // The packets (CRC removed) of the frames that the bytes complete, in order.
    std::vector<Packet> Feed(std::span<const std::uint8_t> bytes);

    // Forgets the frame being assembled.
    void Reset();

private:
    std::vector<std::uint8_t> frame_;
    bool escaped_ = false;
    bool overflow_ = false;
};

} // namespace diag
