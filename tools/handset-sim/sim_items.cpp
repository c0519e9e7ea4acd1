// Conversions between the simulator's item bytes and their texts.
#include "sim_items.h"

#include "meid_text.h"

#include <cstdio>

namespace handset_sim {

namespace {

// 'count' bytes from 2*count hexadecimal digits, the last pair into byte 0.
std::optional<ItemData> LsbFirst(std::string_view hex, std::size_t count)
{
    // The exact length keeps every index below inside the text.
    if (hex.size() != 2 * count) return std::nullopt;
    // Starts as all zeros, so the bytes after the first count stay zero.
    ItemData item{};
    for (std::size_t k = 0; k < count; ++k) {
        // Walks the digit pairs from the end. For 0123456789ABCD and count 7, k = 0 reads position
        // 12 and puts CD into byte 0, and k = 6 reads position 0 and puts 01 into byte 6.
        const std::size_t at = 2 * (count - 1 - k);
        const int hi = HexValue(hex[at]);
        const int lo = HexValue(hex[at + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        item[k] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return item;
}

std::string MsbFirst(const ItemData& item, std::size_t count)
{
    std::string text;
    char pair[3];
    // The index is unsigned, so it is tested before it is lowered; the body sees count - 1 down to
    // 0.
    for (std::size_t k = count; k-- > 0;) {
        std::snprintf(pair, sizeof pair, "%02X", item[k]);
        text += pair;
    }
    return text;
}

} // namespace

std::optional<ItemData> MeidItem(std::string_view meid)
{
    // The fifteenth character is dropped before the length check, which then accepts exactly
    // fourteen.
    if (meid.size() == 15) meid.remove_suffix(1);
    return LsbFirst(meid, 7);
}

std::string MeidText(const ItemData& item)
{
    return MsbFirst(item, 7);
}

std::optional<ItemData> EsnItem(std::string_view esn)
{
    return LsbFirst(esn, 4);
}

std::optional<SerialBytes> SerialFromText(std::string_view text)
{
    if (text.size() != 16) return std::nullopt;
    SerialBytes sn{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            sn[i] = static_cast<std::uint8_t>(c - '0');
        } else if (c >= 'A' && c <= 'Z') {
            // 'A' is 65, so A gives 10 and Z gives 35, following on from the digits.
            sn[i] = static_cast<std::uint8_t>(c - 55);
        } else {
            return std::nullopt;
        }
    }
    return sn;
}

std::optional<ProcessFlags> FlagsFromText(std::string_view text)
{
    if (text.size() > 8) return std::nullopt;
    // Flags without a digit stay zero, so 11 gives 1, 1 and six zeros, and an empty text clears
    // all eight.
    ProcessFlags flags{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        flags[i] = static_cast<std::uint8_t>(text[i] - '0');
    }
    return flags;
}

std::optional<ItemData> ItemFromHex(std::string_view hex)
{
    // Length zero passes and gives all zero bytes, which the NV file relies on for items written
    // as a number alone.
    if (hex.size() % 2 != 0 || hex.size() > 2 * diag::kNvDataSize) return std::nullopt;
    ItemData item{};
    // Pairs go in reading order, the first into byte 0, unlike LsbFirst: CDAB here gives CD, AB.
    for (std::size_t k = 0; k < hex.size() / 2; ++k) {
        const int hi = HexValue(hex[2 * k]);
        const int lo = HexValue(hex[2 * k + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        item[k] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return item;
}

} // namespace handset_sim
