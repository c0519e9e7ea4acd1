// Serial-number formats: the character class of each serial-number type, and the
// customer form "Davrel_SN" (sixteen characters followed by a two-digit weighted
// checksum). Pure functions without state.
#pragma once

// Serial-number types, the values of the SNType setting.
enum SerialNumberType { SN_DEC = 0, SN_HEX = 1, SN_ASCII = 2, SN_DAVREL = 3 };

// 1 when the first length characters suit the type, 0 when one does not; 1 for any
// other type. The Davrel type tests the first eighteen characters, whatever length says.
int CheckSN(const char* sn, int length, int type);

// Checksum 0..99 of the first sixteen characters, -1 when one is not a hexadecimal digit.
int CalcDavrelSNChksum(const char* sn);

// Writes sn followed by its two-digit checksum into out (at least 19 bytes, not sn).
// Always 0. A serial number without a checksum gets the suffix "XX" instead: it never
// passes CheckDavrelSN, and the output stays within 19 bytes.
int ConvertSNtoDavrelSN(const char* sn, char* out);

// 0 when characters 17 and 18 are the checksum of the first sixteen, -1 otherwise.
int CheckDavrelSN(const char* davrelSn);
