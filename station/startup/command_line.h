// The command line of the station program MEID: what it is asked to do, and its help and
// version texts. Pure functions over the arguments. Arguments with one dash ("-platform
// offscreen") are the window system's own and are passed on to it.
#pragma once

#include <string>
#include <vector>

struct StationCommand {
    enum class Kind { Run, Help, Version, Check, NewProduct, Wrong };
    Kind kind = Kind::Run;
    std::string name;  // --new-product NAME
    std::string from;  // --from PRODUCT
    std::string error; // Wrong: what is wrong, as said after "MEID: "
};

// args without the program's name.
StationCommand ParseStationCommand(const std::vector<std::string>& args);

// The text of --help and of --version, each ending with a line end.
std::string StationHelp();
std::string StationVersion();
