// The Keithley 2304 family of supply drivers: one output, and a voltmeter on channel 1.
// The station drives its Keithley 2304 with the 2306 family; these drivers have no caller
// in the cycle.
#pragma once

#include "ts_visa.h"

int SwitchPowerSupply_Keithley2304(int slot, int state, InstrumentError& err);
int SetVoltageCurrent_Keithley2304(int slot, double voltage, double current, InstrumentError& err);

// Main output off, set, on.
int PowerSupplySetting_Keithley2304(int slot, double voltage, double current, InstrumentError& err);

// Voltmeter of channel 1 into *voltage (V); another channel is refused with a message.
int DVM_Keithley2304(int slot, int channel, double* voltage, InstrumentError& err);
