// XDR, the external data representation of ONC RPC, for the few types the VXI-11 and
// portmapper messages use: 32-bit integers (big-endian), booleans, and variable-length
// opaque data and strings (a length, the bytes, padded with zeros to a multiple of four).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace visa {

class XdrWriter {
public:
    XdrWriter& U32(std::uint32_t value);
    XdrWriter& I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
    XdrWriter& Bool(bool value) { return U32(value ? 1 : 0); }
    XdrWriter& Opaque(std::string_view bytes);
    XdrWriter& String(std::string_view text) { return Opaque(text); }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Reads in order; a read past the end, or of opaque data longer than its bound, fails and
// fails every later read, so a message is checked once at its end with Ok().
class XdrReader {
public:
    explicit XdrReader(std::string_view bytes) : bytes_(bytes) {}
    std::uint32_t U32();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    bool Bool();
    std::string Opaque(std::size_t most);
    std::string String(std::size_t most) { return Opaque(most); }
    // Whether every read so far succeeded.
    bool Ok() const { return ok_; }
    // Whether every read succeeded and nothing is left.
    bool Done() const { return ok_ && bytes_.empty(); }
    std::string_view Rest() const { return bytes_; }

private:
    std::string_view bytes_;
    bool ok_ = true;
};

} // namespace visa
