// What the supply drivers share: the shapes of their command tables and the few sends and
// queries every family's operations are made of. A slot names the instrument handle in
// viPowerSupply; a slot outside the table names no instrument, so its calls fail. Each
// command is formatted into at most 99 characters, its number (where the command text has
// "%f") with six decimals and a point whatever the locale. An operation stops with 0 at the
// first command that fails; the VISA status text is then in the error record.
#pragma once

#include "ts_visa.h"

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

// Commands that switch something on or off.
struct SwitchCommands {
    const char* on;
    const char* off;
};

// Commands that set an output: an optional output selection, then voltage and current.
struct LevelCommands {
    const char* select; // nullptr when the model has no selection
    const char* voltage;
    const char* current;
};

// The second output as the cycle drives it: off alone, or levels then on.
struct Port2Commands {
    const char* off;
    LevelCommands levels;
    const char* on;
};

// A reading: set-up commands, a settling wait, the query, the reply buffer's size, how
// many of its characters hold the number, and the factor into the unit stored.
struct ReadingCommands {
    const char* setup[3]; // unused entries are nullptr
    double settleSeconds;
    const char* query;
    std::size_t replySize;
    std::size_t numberChars;
    double scale;
};

using SwitchOperation = int (*)(int slot, int state, InstrumentError& err);
using SetOperation = int (*)(int slot, double voltage, double current, InstrumentError& err);

int SendCommands(int slot, std::initializer_list<const char*> commands, InstrumentError& err);
int SendSwitch(const SwitchCommands& commands, int slot, bool on, InstrumentError& err);
int SendLevels(const LevelCommands& commands, int slot, double voltage, double current, InstrumentError& err);
// state 0 switches the second output off; any other state sets it and switches it on.
int SendPort2(const Port2Commands& commands, int slot, int state, double voltage, double current, InstrumentError& err);
// Switch off, wait 1 s, set, switch on, wait 1 s.
int SwitchOffSetSwitchOn(SwitchOperation switchOutput, SetOperation set, int slot, double voltage, double current,
                         InstrumentError& err);
// Sends the set-up, waits, queries and stores the leading decimal number of the reply times
// the scale. A reply without a number fails the reading as a failed query does, with the
// reply in the error record; value is written only when the reading succeeded.
int ReadNumber(const ReadingCommands& commands, int slot, double& value, InstrumentError& err);

// The voltmeter of channel 1..n, with channels[n-1]'s commands, into *voltage. Any other
// channel sends nothing, shows "PowerSupply DVM Operation Error" and gives 0.
int ReadVoltmeter(std::span<const ReadingCommands> channels, int slot, int channel, double* voltage,
                  InstrumentError& err);

// The leading decimal number of text (after blanks, with an optional sign), if it has one.
std::optional<double> LeadingNumber(const char* text, std::size_t length);

// An instrument's reply as an operator may read it: without its line end, and every byte
// that is not printable ASCII shown as "?".
std::string PrintableReply(const char* reply);
