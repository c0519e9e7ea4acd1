// The supply as the test cycle sees it: the operation table tsLib, filled once at start-up
// with the four operations of the identified supply type, and the readings the drivers
// leave. Every operation addresses an instrument by slot (the station passes 0), takes an
// error record, and returns 1 on success or 0 as soon as a command fails.
#pragma once

#include "ts_visa.h"

struct SupplyOperations {
    // state 1 switches the main output on; any other value switches it off.
    int (*SwitchPowerSupply)(int slot, int state, InstrumentError& err);
    // voltage in volts, current (limit) in amperes.
    int (*SetVoltageCurrent)(int slot, double voltage, double current, InstrumentError& err);
    // leaves the current in Current_Feedback, in milliamperes.
    int (*Read_Current)(int slot, InstrumentError& err);
    // state 0 switches the second output off; any other value sets it and switches it on.
    int (*SwitchPowerSupplyPort2)(int slot, int state, double voltage, double current, InstrumentError& err);
};

// Empty (all entries nullptr) until start-up installs a supply's operations; the cycle
// must not call the supply while it is empty.
extern SupplyOperations tsLib;

extern double Current_Feedback; // mA, the current of the last successful read
extern double Sleep_Current;    // mA, the last integrated current of a Keithley 2306's second channel

// Fills tsLib with the operations of supply type 0..8 and returns 1; any other type leaves
// it as it is and returns 0.
int InstallSupplyOperations(int type);

// The supply's start-up step: with GPIB_control 1, opens the VISA resource manager and the
// supply of slot 0 and installs the operations of its type. A type outside 0..8 shows
// "NOTE" / "Unkown powersupply" and returns 0: start-up must end. Returns 1 otherwise,
// also when the supply did not open (the operator has been told).
int StartUpPowerSupply();
