// The check of a station folder (MEID --check): every settings file read as start-up reads
// it, and every problem found named at once, without a display and without changing any
// file.
#pragma once

#include <string>
#include <vector>

// The problems of the station folder programDir, each a line naming its file (and the
// section or key): the Designer files missing, no product folder, cfg.cfg missing, damaged
// or naming no product folder, and for every product folder its product configuration file
// (missing, damaged, a number line without a number, a ServerName too long) and its system
// settings file (see SystemConfigProblems; the optional keys' warnings; MEIDlenth neither
// 14 nor 15). Empty when start-up would find nothing wrong with them.
std::vector<std::string> StationFolderProblems(const std::string& programDir);

// The same problems of the one product folder config/<product> of programDir.
std::vector<std::string> ProductProblems(const std::string& programDir, const std::string& product);

// Prints problems (found in programDir) to standard output one a line, or that none were
// found, and returns the exit status: 0 when there are none, 1 otherwise.
int ReportProblems(const std::string& programDir, const std::vector<std::string>& problems);

// Prints the problems of programDir to standard output, or that none were found, and
// returns the exit status: 0 when there are none, 1 otherwise.
int CheckStationFolder(const std::string& programDir);
