// The record of the running cycle, filled as it runs: a step for each result row, the
// measurements of the current tests (shown on the measurement panel as they are taken),
// and at its end the handset, the verdict and the times. The finished record is appended
// to the day's file of cycle records, "Result/cycles-<YYYY-MM-DD>.jsonl", one JSON line a
// cycle, flushed to the disk as the result records are.
#pragma once

#include "cycle_json.h"
#include "measurement_panel.h"

#include <string>

// A new record with a new id and the start time of now; the steps of the last one go.
void BeginCycleRecord();

// The row just added to the result table (1 for PASS) becomes a step of the record,
// carrying the measurement taken since the last row.
void NoteCycleStep(int flag, const std::string& text);

// A current measured for the next row, judged within [low, high] (in the unit of its
// panel: uA for the off current, mA for the power-on current): kept for that row's step
// and shown on the measurement panel.
void RecordMeasurement(Measurement measurement, double value, double low, double high, bool passed);

// Completes the record with the verdict, the handset's MEID and serial number, the
// settings' product, station, line and the workstation, and the end time of now.
void FinishCycleRecord(int verdict, const char* meid, const char* serialNumber);

// The record of the running or the last cycle.
const CycleRecord& CurrentCycleRecord();

// "<ProjectDir>/Result/cycles-<YYYY-MM-DD>.jsonl" of the record's start day.
std::string CycleFileName(const CycleRecord& record);

// Appends the record's JSON line to its day's file, whole or not at all; a line an earlier
// run left torn at the end of the file stays a line of its own. False, with a "Waining"
// naming the file and the cause, when it is not written.
bool StoreCycleRecord(const CycleRecord& record);

// A new cycle id: 32 hexadecimal digits from the system's random source.
std::string NewCycleId();

// Puts the record back to its state at program start.
void ResetCycleRecord();
