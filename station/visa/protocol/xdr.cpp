// See xdr.h.
#include "xdr.h"

namespace visa {

// Packs values into big-endian 32-bit words and takes them out again. The writer appends to one
// string, while the reader shortens its view from the front. Once a read clears ok_, later reads
// give zero or empty values, so a caller can read a whole message before checking it.
XdrWriter& XdrWriter::U32(std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<char>((value >> shift) & 0xFF));
    return *this;
}

XdrWriter& XdrWriter::Opaque(std::string_view bytes)
{
    U32(static_cast<std::uint32_t>(bytes.size()));
    bytes_.append(bytes);
    // The outer remainder turns a padding of 4 into 0: five bytes get three zeros, eight get none.
    bytes_.append((4 - bytes.size() % 4) % 4, '\0');
    return *this;
}

std::uint32_t XdrReader::U32()
{
    if (!ok_ || bytes_.size() < 4) {
        ok_ = false;
        return 0;
    }
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i)]);
    bytes_.remove_prefix(4);
    return value;
}

bool XdrReader::Bool()
{
    const std::uint32_t value = U32();
    if (value > 1) ok_ = false;
    return value == 1;
}

std::string XdrReader::Opaque(std::size_t most)
{
    const std::size_t size = U32();
    const std::size_t padded = size + (4 - size % 4) % 4;
    if (!ok_ || size > most || padded > bytes_.size()) {
        ok_ = false;
        return {};
    }
    std::string bytes(bytes_.substr(0, size));
    bytes_.remove_prefix(padded);
    return bytes;
}

} // namespace visa
