// The cycle records in the production database: the station's tables of cycles and
// measurements (cycle_statements.h), a row for each cycle as it ends, and the cycles the
// database missed sent again. A cycle whose rows may be missing is named in
// "Result/cycles-unsent.txt" (its day and id, one a line) from before its rows are sent
// until they are in (the file is gone when every cycle is in); at start-up the cycles named there are read back from
// their day's JSON-lines file and sent again. Each row goes in only when its key is missing, so a cycle is never in the
// database twice, whatever was in when the station stopped. A failed statement here shows no box: the library's words
// go to the station's log.
#pragma once

#include "cycle_json.h"
#include "yield_display.h"

#include <optional>
#include <string>

// Makes the tables and indexes where they are missing: 0, or -1 when a statement failed.
int MakeCycleTables();

// Sends the record's rows when the station writes to a database (ConnectServer set): 0
// when they are in, -1 when not (the record then stays named as unsent).
int SendCycleRecord(const CycleRecord& record);

// Sends each cycle named as unsent whose line its day's file holds, and forgets the ones
// that went in and those no file holds (after the first that fails, the rest wait for the
// next start); a new list a station killed while writing it left is removed first. The
// number of cycles sent.
int SendUnsentCycles();

// The record of a JSON line as CycleJsonLine wrote it; false (record untouched) when the
// line is no such record (a line torn by a crash, or another program's).
bool CycleRecordFromJson(const std::string& line, CycleRecord& record);

// The current product's yield of today from the cycle table; none without a connection or
// when the query fails.
std::optional<DayYield> ProductYieldToday();

// "<ProjectDir>/Result/cycles-unsent.txt".
std::string UnsentCyclesFile();
