// The INI rules of the settings files over their text, without any file: section and key
// names match without regard to case (ASCII letters); the first occurrence of a key wins,
// also across repeated sections; a value is taken without the blanks around it, cut to 98
// bytes, and an empty value counts as missing. Lines whose first character (after blanks)
// is ';' or '#' are comments; a line ends at LF or CR LF, and a UTF-8 byte-order mark before
// the first line is passed over. ini_file.h reads and writes files by these rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

constexpr std::size_t kIniValueMax = 98;

// The value of key in section of text; empty when the section or key is absent or the
// value is empty.
std::optional<std::string> IniTextValue(std::string_view text, std::string_view section, std::string_view key);

// The same value, not cut: for the station's own keys that name a folder, a queue or an
// instrument, where a cut value would name another one.
std::optional<std::string> IniTextWholeValue(std::string_view text, std::string_view section, std::string_view key);

// How many lines give key a value (an empty one too) in the sections named section.
int IniTextKeyCount(std::string_view text, std::string_view section, std::string_view key);

// How many times text opens a section named section.
int IniTextSectionCount(std::string_view text, std::string_view section);

// text with every header of the section named from (in any letter case) naming to instead,
// every other byte kept. Empty when to cannot name a section on one line.
std::optional<std::string> IniTextWithSectionRenamed(std::string_view text, std::string_view from, std::string_view to);

// text with key in section set to value: the value of the key's first occurrence replaced,
// or the key added at the end of the section's first occurrence, or the section added at
// the end; every other byte kept. Empty when names or value do not fit on one line (or a
// section name holds ']', a key name '=').
std::optional<std::string> IniTextWithValue(std::string_view text, std::string_view section, std::string_view key,
                                            std::string_view value);
