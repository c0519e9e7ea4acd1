// The station file ProjectDir/cfg.cfg, which names the product in use in its one line
// "CurrentProductName=<name>", and the product configuration file
// ProjectDir/config/<product>/<product>_config.txt, eleven positional lines "Key=value"
// in this order: ComPort, SNLength, SoftwareVersion, LineNo, MFGID, GPIBCardNo,
// GPIB_Address, SNPrefix, ServerName, UserID, Password. Line N is accepted only when it
// begins with the N-th key and '='; a number is its leading decimal number, a text is
// its first word, cut to the width of its field; anything else leaves the field as it
// was. Lines longer than 259 characters are cut.
//
// The Password line is written only in its protected form (password_protection.h); the
// reader turns that back, and takes a value without the protection as the password itself.
#pragma once

#include "settings_lines.h"

#include <string>
#include <string_view>

// Reads the product name from the station file into CurrentProductName (a leading UTF-8
// byte-order mark is passed over). A name that is not among ProductNameList is replaced by
// the first listed product (empty when none is listed), after a "Warning" naming the
// product asked for and the one used, and the station file's first line rewritten to name
// it. A missing file shows "Waining" / "The config file cfg.cfg does not exist!" and
// changes nothing; so does a file holding a NUL byte, after "Waining" naming its line (it
// is not rewritten either).
void CFG_FileRead();

// Makes "CurrentProductName=<CurrentProductName>" the first line of an existing station
// file; a missing one shows "Waining" / "The config file cfg.cfg does not exist!" and is
// not created.
void CFG_FileWrite();

// Reads the product configuration file of CurrentProductName into its fields (a leading
// UTF-8 byte-order mark is passed over). A missing file shows "Waining" / "The config file
// does not exist!" and changes nothing. Returns false when a number line (ComPort,
// SNLength, GPIBCardNo, GPIB_Address) holds no number: each such line shows a "Warning"
// naming the key and the file and leaves its field as it was; the other lines are read.
// So is a ServerName longer than its field, which cut would name another database, and a
// password longer than its field (the box names the field, never the password).
// Also false for a file holding a NUL byte, after a "Warning" naming its line: no field
// changes.
bool ConfigFileRead();

// When the Password line of the product configuration file of CurrentProductName holds a
// password in the clear, rewrites that line in the protected form (the whole word as
// typed, before any cut to the field), keeping every other byte of the file, through a
// new file renamed over the old. A password that cannot be protected stays as it is after
// a "Warning" saying why.
void SealClearPassword();

// False after a "Warning" naming the Password field when typed (up to a line break) is
// longer than the 15 characters the station keeps: such a password is refused, not cut.
bool PasswordFits(std::string_view typed);

// What the configuration panel gives ConfigFileWrite.
struct ConfigPanelValues {
    int ComPort = 0;
    int SNLength = 0;
    std::string SoftwareVersion;
    std::string ProductName; // the product choice
    std::string LineNo;
    std::string MFGID;
    int GPIBCardNo = 0;
    int GPIB_Address = 0;
    std::string SNPrefix;
    std::string ServerName;
    int AutoAllocateMEID = 0; // the input-mode choice
    std::string Password;     // a new database password; empty keeps the one last read
};

// Takes the values into their fields (texts cut at a line break and to their widths) and
// the product choice into CurrentProductName and ProjectName, then writes the product
// configuration file of that product anew, with UserID as last read and Password as last
// read unless a new one is given (cut at a line break and to its width); then
// "AutoAllocateMEID" into the product's section of its system settings file. The station
// file is not written here: the panel names the product there (CFG_FileWrite) only once
// the product's files read back. Each file that cannot be written shows its "Warning" and the
// other writes still take place. Returns the INI writer's result (1 written, 0 not).
// A password that does not fit (PasswordFits) writes nothing: its "Warning" and 0.
// A product choice that cannot name a folder writes nothing: "Warning" and 0.
int ConfigFileWrite(const ConfigPanelValues& values);
