// The result table of the main panel: one row per step of a cycle (number, text, PASS or
// FAIL), and at the end of the cycle the whole table appended to the MEID's result file.
#pragma once

#include <string>

// The result table's control number.
int TableCtrl();

// Adds row currID ("PASS" for flag 1, else "FAIL"), lets the window draw and handle its
// events, and advances currID.
void DispTestResult(int flag, const char* text);

// A step's row: FailStep adds a FAIL row and gives 0, the result of the failed step;
// PassStep adds a PASS row.
int FailStep(const std::string& text);
void PassStep(const std::string& text);

// Appends the current table under its header to the MEID's result file, or to the day's
// NoMEID file when meid names no MEID (see NamesAnMeid), whole or not at all. True when
// the record was stored. Otherwise a "Waining" names the cause: "The file
// can not create!" when the file cannot be opened, or the file and "disk full, record
// lost" (or the system's reason) when the record cannot be written.
bool StoreTestResult(int verdict, const char* meid);
