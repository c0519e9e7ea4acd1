// The Keithley 2306 family of supply drivers, which also drive the Keithley 2304, 2303
// and 2302. The second channel serves as charger, as the cycle's port 2, for sleep-current
// integration and as a voltmeter.
#pragma once

#include "ts_visa.h"

int SwitchPowerSupply_Keithley2306(int slot, int state, InstrumentError& err);
int SetVoltageCurrent_Keithley2306(int slot, double voltage, double current, InstrumentError& err);
int SwitchChgPowerSupply_Keithley2306(int slot, int state, InstrumentError& err);
int SetChgVoltageCurrent_Keithley2306(int slot, double voltage, double current, InstrumentError& err);

// Main output off, set, on.
int PowerSupplySetting_Keithley2306(int slot, double voltage, double current, InstrumentError& err);

int Read_Current_Keithley2306(int slot, InstrumentError& err);
int SwitchPowerSupplyPort2_2306(int slot, int state, double voltage, double current, InstrumentError& err);

// Sleep current: the second channel set up for integration, its reading (into
// Sleep_Current, mA), and its return to voltage measurement.
int SetPowerSupply_LINT_Keithley2306(int slot, InstrumentError& err);
int Read_LINT_Current_Keithley2306(int slot, InstrumentError& err);
int SetPowerSupply_VOLT_Keithley2306(int slot, InstrumentError& err);

// Voltmeter of channel 1 or 2 into *voltage (V); another channel is refused with a message.
int DVM_Keithley2306(int slot, int channel, double* voltage, InstrumentError& err);
