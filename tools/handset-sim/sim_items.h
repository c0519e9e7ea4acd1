// Text forms of the simulated handset's NV items, for presets on the command line and
// for tests that set up or inspect a handset: MEID, ESN, serial number, flags, raw hex.
// Pure functions; a text that does not fit gives none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim_handset.h"

namespace handset_sim {

using SerialBytes = std::array<std::uint8_t, 16>;
using ProcessFlags = std::array<std::uint8_t, 8>;

// Item 1943 from fourteen hexadecimal digits (a fifteenth, the check digit, is not stored):
// bytes 1 to 7 least significant first, byte 8 zero.
std::optional<ItemData> MeidItem(std::string_view meid);
std::string MeidText(const ItemData& item);

// Item 0 from eight hexadecimal digits, least significant byte first.
std::optional<ItemData> EsnItem(std::string_view esn);

// The sixteen serial-number bytes from sixteen characters 0-9 and A-Z (values 0 to 35).
std::optional<SerialBytes> SerialFromText(std::string_view text);

// Process-control flags from up to eight decimal digits, one byte each ("11" for 1, 1, 0...).
std::optional<ProcessFlags> FlagsFromText(std::string_view text);

// Item data from up to 128 bytes in hexadecimal (an even number of digits).
std::optional<ItemData> ItemFromHex(std::string_view hex);

} // namespace handset_sim
