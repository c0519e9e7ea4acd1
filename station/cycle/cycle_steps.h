// The body of a test cycle: the operator's MEID, the current tests, the connection to the
// handset, its model, software, serial number, mode, process flags and SPC, the write
// mode, the backup and this station's pass flag. Each step adds one result row; the first
// failing step ends the cycle.
#pragma once

struct InstrumentError;

// The entry, judged by the driver before it powers the handset: empties serialNumberOut
// and, when the MEID is entered (AutoAllocateMEID 0), takes it from the input box into
// ScanMEID. 0 after the FAIL row of error 32; the cycle then ends with neither the supply
// nor the handset touched.
int TakeEntry(char* serialNumberOut);

// The steps after the entry: 1 when every step passed, 0 at the first failing step.
// serialNumberOut (20 bytes at least) receives the handset's serial number.
int fWriteMEID(char* serialNumberOut);

// How the supply failed the current tests of the running cycle: not at all, by not
// answering (a time-out, a lost connection), or by answering a reading that is no number.
// A failed reading ends the current test at once: it is the supply's fault, not the
// handset's, and measuring again would only wait for it.
enum class SupplyFault { None, Silent, NoReading };
SupplyFault SupplyFaultOfCycle();
void ResetSupplyFault();

// Averages 'count' readings of the supply's current (mA) into *result. 0 when a reading
// failed or there is no supply operation to read with; *result is then untouched.
int CurrentTest(int slot, int count, double* result, InstrumentError& err);
