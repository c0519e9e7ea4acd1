// The station's handset operations: each reads or writes one or two NV items through the
// diagnostic library, with a given number of attempts, and converts between the items'
// bytes and the station's text forms; one more sends the raw build-identifier request.
// Every operation takes the connection first and the number of attempts last, returns 1 on
// success and 0 on failure (ReadESN also 5), and shows no message. Attempts follow at once,
// without a pause (GetVer_Model pauses 0.5 s). Null outputs or inputs fail without any
// exchange. Interface thread only.
#pragma once

#include "qlib.h"

// The connection of the current test cycle.
extern QLIB_HANDLE MobileHandle;

// Size of each text output of GetVer_Model, terminator included: the longest text that
// fits in its 140-byte response buffer, and one.
inline constexpr int kVerModelTextSize = 129;

// Software version and model name from the build-identifier request, each cut at the
// length of the response and terminated (outputs of kVerModelTextSize bytes).
int GetVer_Model(QLIB_HANDLE handle, char* softwareVersion, char* model, int attempts);

// Serial number: sixteen raw bytes, 1 to 8 in item 567 and 9 to 16 in item 569. Item 567
// goes first with its own attempts; when it fails, item 569 is not touched.
int WriteSN(QLIB_HANDLE handle, const unsigned char* sn, int attempts);
int ReadSN(QLIB_HANDLE handle, unsigned char* sn, int attempts);

// Item 493: 'first' receives its byte 2, 'second' its byte 1.
int ReadNV_MAX_MIN(QLIB_HANDLE handle, unsigned char* first, unsigned char* second, int attempts);

// Process-control flags: the eight bytes of item 570, unchanged.
int ReadProcessCtrl(QLIB_HANDLE handle, unsigned char* flags, int attempts);
int WriteProcessCtrl(QLIB_HANDLE handle, const unsigned char* flags, int attempts);

// Item 90: byte 1 the low eight bits of 'second', byte 2 those of 'first'.
int Write_VBAT_ADC_Value(QLIB_HANDLE handle, int first, int second, int attempts);

// Mode byte, item 453. The read sets the output to 255 first, so a failed read leaves 255.
int Write_NV_FTM_Mode(QLIB_HANDLE handle, unsigned char mode, int attempts);
int Read_NV_FTM_Mode(QLIB_HANDLE handle, unsigned char* mode, int attempts);

// MEID, item 1943, as fourteen upper-case hexadecimal digits (output of 15 bytes at
// least). A never-written item reads as the empty MEID (kEmptyMeid) with 1, after that one attempt.
// The write takes the fifteen-character MEID with its check digit, which must verify;
// otherwise 0 and nothing is sent.
int Read_MEID(QLIB_HANDLE handle, char* meid, int attempts);
int WriteMEID(QLIB_HANDLE handle, const char* meid, int attempts);

// ESN, item 0, as eight upper-case hexadecimal digits (output of 9 bytes at least). A
// never-written item gives 5 at once and leaves the text untouched. The write takes eight
// hexadecimal digits (either case); any other text gives 0 and nothing is sent.
int ReadESN(QLIB_HANDLE handle, char* esn, int attempts);
int WriteESN(QLIB_HANDLE handle, const char* esn, int attempts);

// Makes the handset back up its NV data: item 178 written with no data.
int BackUpdata(QLIB_HANDLE handle, int attempts);
