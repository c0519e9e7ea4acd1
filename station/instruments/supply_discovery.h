// The supply's slots and its identification: the VISA resource manager, the instrument
// handle slots with their open and lost flags, the type of the supply identified at
// start-up, by which the drivers are chosen from the table of models (supply_models.h),
// and the identity it answered.
#pragma once

#include "supply_models.h"
#include "ts_visa.h"

constexpr int kSupplySlots = 3;
constexpr int kSeparateFieldSize = 30;

extern ViSession defaultRM;                   // the VISA default resource manager, opened once
extern ViSession viPowerSupply[kSupplySlots]; // slot 0 is the power supply
extern int viPowerSupplyOpen[kSupplySlots];   // set by the first open request, whatever its outcome
extern int viPowerSupplyLost[kSupplySlots];   // its connection was lost and the operator told so
extern int PowerSupply_type;                  // index in PowerSupplyModel of the identified supply

// The identity the supply answered at its last identification (its line end removed), and
// whether a model of the table matched it.
struct SupplyIdentity {
    char text[100];
    int recognised;
};
extern SupplyIdentity PowerSupplyIdentity;

// Splits source at each occurrence of the separator's first character into fields of at
// most 29 characters; stores at most capacity of them and returns how many there are.
int SeparateString(const char* source, const char* separator, char fields[][kSeparateFieldSize], int capacity);

// Opens the supply at board and primary address, resets it, identifies it by "*IDN?" and
// sets PowerSupply_type (unchanged when no model matches). On a failure after the open
// the session is closed again and *vi left at VI_NULL, so every later call on it fails.
int TS_ViOpenPowerSupply(ViSession rm, ViSession* vi, int board, int primary, double timeoutMs, InstrumentError& err);

// Opens (on 1) or closes (on 0) the supply of slot 0 or 1 from fixtureParameters, telling
// the operator when that fails; a slot already in the state asked for is left alone.
// Always returns 1.
int FixtureResourceControl(int slot, int on);

// For a new test cycle: when the connection to the supply of slot 0 was lost, its session
// is opened and reset again as at start-up (the drivers chosen at start-up stay). When it
// cannot be reached the operator is told, and the next cycle tries again. Returns 0 then,
// 1 otherwise. A supply that did not open at start-up is not tried again.
int ReachPowerSupply();

// At the end of a test cycle: when the connection to the supply of slot 0 was lost during
// the cycle, tells the operator that the supply cannot be reached and is opened again at
// the next cycle (ReachPowerSupply). A loss the operator has been told of is not told again.
void ReportLostPowerSupply();
