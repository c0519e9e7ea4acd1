// MEID check digit arithmetic: the base-16 Luhn digit that completes a fourteen-digit
// MEID, and the validation of a completed one. Pure functions without state; both the
// station and the database library use them.
#pragma once

// Character code of the check digit ('0'-'9', 'A'-'F') of the first fourteen characters,
// or -1 when one of them is not a hexadecimal digit. Reads nothing past the fourteenth.
int CalMEIDChecksum(const char* meid);

// 0 when the first fourteen characters are hexadecimal digits and the fifteenth is their
// check digit (upper case), -1 otherwise. Characters after the fifteenth are ignored.
int VerifyMEID(const char* meid);

// Completes a fourteen-character MEID into out (at least 16 bytes) after a pause of 0.2 s.
// 1 on success; -1 when the digit sum exceeds its bound, leaving out untouched. Only
// digits and upper-case letters give the MEID check digit.
int AddMEIDcheckdigit(const char* meid14, char* out);
