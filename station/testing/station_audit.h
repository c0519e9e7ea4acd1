// What a station folder holds after a run, as the next start finds it: the result records
// of each verdict over every result file (and the files that are not whole records), the
// cycle records of each verdict in the day files of cycle records, the
// pass and fail counters, the MEIDs of the local store and the counters' temporary files
// left behind. The tests of faults and of a killed station compare these.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

struct StationAudit {
    int passRecords = 0;
    int failRecords = 0;
    std::vector<std::string> brokenFiles; // result files holding anything but whole records
    std::optional<int> passCounter;       // none when the counter file is missing
    std::optional<int> failCounter;
    std::set<std::string> storeEntries;  // MEID texts of the store's files, upper case
    std::vector<std::string> strayFiles; // temporary files of the counters
    int passCycleLines = 0;              // whole lines of the day files of cycle records
    int failCycleLines = 0;
};

StationAudit AuditStation(const std::string& programDir, const std::string& storeDir);

// The audit as a few lines, for a failing test's message.
std::string Describe(const StationAudit& audit);
