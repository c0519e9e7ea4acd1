// The simulator's command line: options into SimulatorOptions, and the help text that
// tells how to put a simulated handset on a station.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "handset_simulator.h"

namespace handset_sim {

struct CommandLine {
    SimulatorOptions options;
    bool help = false;
};

// The arguments after the program name. Throws std::invalid_argument with a message that
// names the option at fault.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

std::string HelpText();

} // namespace handset_sim
