// Result records: the rows of the result table and the result files. Every cycle is
// appended, under a header naming station, handset and times, to "Result/<MEID>.txt" in
// the program's folder, with Windows line ends; files are only ever appended to.
#pragma once

#include "durable_file.h"
#include "result_record.h"

#include <sys/types.h>

#include <string>
#include <vector>

extern int currID;         // number of the next result row; 1 for a cycle's first row
extern char StartTime[64]; // the start line of the current cycle, as the header writes it

// Puts currID and StartTime back to their state at program start.
void ResetResultState();

constexpr int kSlotWidth = 23;

// Splits source at each separator into slots of 23 bytes (22 characters and a terminator;
// a longer field is cut) and returns the number of fields, at most maxSlots.
int GetStringsFromSource(const char* source, char separator, char (*slots)[kSlotWidth], int maxSlots);

// The fourteen digits year, month, day, hour, minute, second of now.
std::string NowDigits();

constexpr int kResultPathSize = 260;

// True when meid is an MEID a result file is named after: fourteen hexadecimal digits, or
// fifteen ending in their check digit (any letter case). An empty text, a refused entry
// or a cut one names no handset.
bool NamesAnMeid(const char* meid);

// Builds "<ProjectDir>/Result/NoMEID-<YYYYMMDD>.txt", today's file of the cycles that
// ended before an MEID was known (and of refused entries), into path (at least
// kResultPathSize bytes). Returns 0 and leaves path empty when the path does not fit.
int GetNoMeidResultName(char* path);

// Builds "<ProjectDir>/Result/<MEID>.txt" into path (at least kResultPathSize bytes), the
// MEID in upper case. Returns 0 and leaves path empty when the MEID text may not name a
// file (see meid_text.h) or the path does not fit.
int GetResultName(char* path, const char* meid);

// Lines [HEAD] to [Begin] of a record, each ended by a line feed except [Begin]; a CR or LF
// in a value (a serial number read from a handset may hold any byte) is written as a blank.
void GetResultHead(char* head, int verdict);

// Appends a record to the file and flushes it to the disk: whole or not at all. False when
// the file cannot be opened as a regular file (it is opened without blocking, so a FIFO in
// its place is refused) or the record cannot be written and flushed whole; the file is then
// cut back to its old length, and a file made by this append is removed again. failure,
// when given, says why. A record that an earlier run left torn at the end of the file (the
// program killed or the power lost while it was written: from "[HEAD]" on, no "[End]") is
// taken out first; anything else in the file stays as it is.
bool AppendResultRecord(const std::string& path, const std::string& record, AppendFailure* failure = nullptr);

// True for the error numbers of a full disk (no space, quota, file size limit).
bool IsDiskFull(int error);
