// The system settings file of a product, ProjectDir/config/<product>/<product>_system.ini:
// its reader ReadSystemConfigFile, which fills the settings records of settings.h, and a
// lookup of any other key of the same file.
#pragma once

#include "operator_texts.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads the system settings file of CurrentProductName into the settings records and
// records its path in SystemConfigFileName. Returns 1 when the file was found and every
// required key was read, 0 otherwise: a missing file shows "System Config File" /
// "Can not find <path> file.\n" and changes nothing, and so does a file holding a NUL byte
// (damaged), after a "System Config File" box naming its line. A required key that is
// absent or empty ends the read there, the keys before it keeping their new values. So
// does, after a "System Config File" box naming the key and the file, a required key
// given more than once in its section, and a number key whose value does not begin with a
// number or lies outside what the key can mean (StationNo below 1; PowerOn_Press_Time and
// PowerOn_Delay_Time outside 0 to 60 seconds). The optional keys of this platform
// ("DiagPortPattern", "MEIDStoreDir", "StartKey" and "VerdictHoldSeconds" in section
// "Common", "SPC" in the product's section) are read into Workstation at every read of a
// found file; an absent one takes its default, an unusable one its default after a "Warning".
int ReadSystemConfigFile();

// The box a caller shows when ReadSystemConfigFile fails: "Read system.ini fail" and,
// on a line of its own, what the last read found missing or wrong (the file that is
// missing, the section or key that is missing, empty, repeated or unusable).
OperatorBox ReadSystemIniFail();

// Every problem of the system settings file of product that a read of it would meet or
// that hides a mistake, each named with the file: the file missing or unreadable, a
// section [Common] or [product] missing or repeated, every required key missing, empty,
// repeated, not a number or outside its range. Reads no setting; empty when none.
std::vector<std::string> SystemConfigProblems(const std::string& product);

// The value of key in section of the system settings file last read (SystemConfigFileName),
// by the rules of the INI reader but never cut (these keys name printers, instruments and
// folders); empty when there is none or no file has been read.
std::optional<std::string> SystemConfigValue(std::string_view section, std::string_view key);
