// The file that keeps a simulated handset's NV memory between runs, so that the same
// handset can be put on the fixture again. Text, one written item a line: the item number,
// a blank and its data in hexadecimal without the trailing zero bytes ("1943 CDAB8967452301");
// lines starting with '#' and empty lines are ignored. A save writes a new file beside the
// old one and renames it over it, so a crash leaves the old memory or the new, never half.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sim_handset.h"

namespace handset_sim {

std::string FormatNvMemory(const NvMemory& memory);

// Throws std::runtime_error naming the line that does not read.
NvMemory ParseNvMemory(std::string_view text);

// None when the file does not exist; throws std::runtime_error when it cannot be read or
// does not parse.
std::optional<NvMemory> LoadNvFile(const std::string& path);

// Throws std::runtime_error when the new file cannot be written or renamed; the old file
// is then as it was.
void SaveNvFile(const std::string& path, const NvMemory& memory);

} // namespace handset_sim
