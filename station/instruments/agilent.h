// The Agilent family of supply drivers: Agilent 66309, 66319, 66311, 66312 and E3631A.
#pragma once

#include "ts_visa.h"

int SwitchPowerSupply_Agilent66309(int slot, int state, InstrumentError& err);
int SetVoltageCurrent_Agilent66309(int slot, double voltage, double current, InstrumentError& err);
int SwitchPowerSupply_Agilent66311(int slot, int state, InstrumentError& err);
int SetVoltageCurrent_Agilent66311(int slot, double voltage, double current, InstrumentError& err);
int SwitchPowerSupply_AgilentE3631A(int slot, int state, InstrumentError& err);
int SetVoltageCurrent_AgilentE3631A(int slot, double voltage, double current, InstrumentError& err);

// The second output as a charger channel.
int SwitchChgPowerSupply_Agilent66309(int slot, int state, InstrumentError& err);
int SetChgVoltageCurrent_Agilent66309(int slot, double voltage, double current, InstrumentError& err);

// state 1 uncouples the outputs; any other value couples them.
int SetUncouplePowerSupply_Agilent66309(int slot, int state, InstrumentError& err);

// Main output off, set, on, with the 66309 commands.
int PowerSupplySetting(int slot, double voltage, double current, InstrumentError& err);

int Read_Current_Agilent66309(int slot, InstrumentError& err);
int Read_Current_AgilentE3631A(int slot, InstrumentError& err);

// The current passed goes to the main output's limit.
int SwitchPowerSupplyPort2_Agilent66309(int slot, int state, double voltage, double current, InstrumentError& err);
