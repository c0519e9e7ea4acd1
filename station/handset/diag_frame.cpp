// Frame encoder and decoder of the diagnostic line: CRC, byte stuffing and the end flag.
#include "diag_frame.h"

namespace diag {

// Works from the lowest bit up and returns the complement, so empty input gives 0.
std::uint16_t Crc16X25(std::span<const std::uint8_t> bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : static_cast<std::uint16_t>(crc >> 1);
    }
    return static_cast<std::uint16_t>(~crc);
}

namespace {

void PutStuffed(std::vector<std::uint8_t>& out, std::uint8_t b)
{
    if (b == kFlag || b == kEscape) {
        out.push_back(kEscape);
        out.push_back(static_cast<std::uint8_t>(b ^ kEscapeXor));
    } else {
        out.push_back(b);
    }
}

} // namespace

std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> packet)
{
    return EncodeFrame(packet, Crc16X25(packet));
}

// Takes the CRC from the caller, so a frame can also carry one that does not match its packet.
std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> packet, std::uint16_t crc)
{
    std::vector<std::uint8_t> out;
    // Room for some stuffing: 100 bytes reserve 117. More escapes only make the vector grow.
    out.reserve(packet.size() + packet.size() / 8 + 5);
    for (const std::uint8_t b : packet) PutStuffed(out, b);
    // The CRC goes low byte first and is stuffed too, so the closing flag is the only bare flag in
    // the frame.
    PutStuffed(out, static_cast<std::uint8_t>(crc & 0xFF));
    PutStuffed(out, static_cast<std::uint8_t>(crc >> 8));
    out.push_back(kFlag);
    return out;
}

// Bytes may arrive in pieces of any size, since an unfinished frame stays in the members until a
// later call brings its flag.
std::vector<Packet> FrameDecoder::Feed(std::span<const std::uint8_t> bytes)
{
    std::vector<Packet> packets;
    for (const std::uint8_t b : bytes) {
        if (b == kFlag) {
            // Three bytes are the least: one of the packet and two of the CRC. A frame that ends
            // right after an escape is dropped.
            const bool whole = !overflow_ && !escaped_ && frame_.size() >= 3;
            if (whole) {
                const std::size_t n = frame_.size() - 2;
                const std::uint16_t got = static_cast<std::uint16_t>(frame_[n] | (frame_[n + 1] << 8));
                if (got == Crc16X25(std::span(frame_).first(n)))
                    packets.emplace_back(frame_.begin(), frame_.begin() + static_cast<std::ptrdiff_t>(n));
            }
            Reset();
            continue;
        }
        if (overflow_) continue;
        if (escaped_) {
            frame_.push_back(static_cast<std::uint8_t>(b ^ kEscapeXor));
            escaped_ = false;
        } else if (b == kEscape) {
            escaped_ = true;
            continue;
        } else {
            frame_.push_back(b);
        }
        // Frees the oversized frame and skips everything up to the next flag, where Reset starts
        // afresh.
        if (frame_.size() > kMaxPacketSize + 2) {
            overflow_ = true;
            frame_.clear();
            frame_.shrink_to_fit();
        }
    }
    return packets;
}

void FrameDecoder::Reset()
{
    frame_.clear();
    escaped_ = false;
    overflow_ = false;
}

} // namespace diag
