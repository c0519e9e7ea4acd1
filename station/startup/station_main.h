// The station program from its command line to its exit status: the options that answer
// without a display (--help, --version, --check, --new-product) and the station itself.
#pragma once

#include <string>

// What main returns for the program folder programDir: the station run by RunStation
// without an option; 0 after --help or --version (on standard output); the check's status
// after --check or --new-product; 2 after a wrong command line (the reason on standard
// error).
int StationMain(const std::string& programDir, int argc, char** argv);
