// A line of stations on one product's MEID pool, for the soak and fault tests and the line
// benchmark: N real station programs, each on a station folder of its own with its own
// simulated handset and supply, in the allocated mode against one production database. A
// cycle is started from the menu as the operator starts it and has ended once the station
// counted it and wrote its result file. Nothing here fails a test: every step answers what
// went wrong as text, so that a test checks it and the benchmark reports it.
#pragma once

#include "own_postgresql.h"
#include "station_database.h"
#include "station_process.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The login the stations reach the production database with.
struct LineDatabase {
    std::string server; // ServerName
    std::string user;
    std::string password;
};

// One cycle of one station as the line saw it.
struct LineCycle {
    bool passed = false;
    std::optional<std::string> meid; // of fifteen characters, as the handset holds it afterwards
    double seconds = 0;              // from the start keys to the counted cycle
};

// One station of the line: its bench, installed program, keyboard and process.
class LineStation {
public:
    // Station number (0 to 35) of the line.
    LineStation(const std::string& product, const LineDatabase& database, int number);

    StationBench& Bench() { return bench_; }
    Scanner& Keys() { return scanner_; }
    const std::filesystem::path& Log() const { return log_; }
    StationProcess* Process() { return process_.get(); }

    // Starts the program (extra "NAME=value" entries in its environment) and waits until it
    // takes entries; empty, or what went wrong.
    std::string Start(const std::vector<std::string>& environment);
    // Start in two halves, for a line whose stations start together.
    std::string Launch(const std::vector<std::string>& environment);
    std::string WaitReady();
    void Kill();

    // Makes the handset empty with a serial number of its own for the cycle and has the start
    // keys pressed once pause has passed (the operator's hands between two cycles).
    void BeginCycle(int cycle, std::chrono::milliseconds pause);
    // Advances the cycle begun last: false while it runs; true once it ended (into ended) or
    // went wrong (why set).
    bool PollCycle(LineCycle& ended, std::string& why);
    // Begins a cycle and waits for its end; empty, or what went wrong.
    std::string RunCycle(int cycle, LineCycle& ended);

    // The MEIDs of fifteen characters that this station's handsets took, one per cycle.
    const std::vector<std::string>& Taken() const { return taken_; }

private:
    using Clock = std::chrono::steady_clock;
    enum class Phase { kIdle, kPressing, kPressed, kCounted };

    std::string WhatWentWrong(const std::string& what) const;

    StationBench bench_;
    int number_;
    Scanner scanner_;
    std::filesystem::path program_;
    std::filesystem::path log_;
    std::unique_ptr<StationProcess> process_;
    std::vector<std::string> taken_;

    Phase phase_ = Phase::kIdle;
    LineCycle current_;
    Clock::time_point pressAt_;   // when the start keys are due or were pressed last
    Clock::time_point began_;     // when they were pressed first for this cycle
    Clock::time_point countedAt_; // when the counters showed the cycle
    std::size_t sentBefore_ = 0;  // supply messages before the start keys
    int countedBefore_ = 0;
    int passedBefore_ = 0;
    int presses_ = 0;
};

// The production records' MEIDs and the pool's statuses, each MEID of fifteen characters.
struct LineRecords {
    std::multiset<std::string> recorded;
    std::map<std::string, int> pool;
};

// Makes the product's tables and fills its pool with size MEIDs from <prefix>100000 on
// (prefix: a manufacturer code of eight characters, upper case). With lowerCaseTwin the pool holds them as an older
// allocation typed in lower case left them, all size in lower case, free, and the first half once more in upper case,
// as a later allocation of them added it: the line reaches the lower-case twins of the MEIDs it took. Empty, or what
// went wrong.
std::string MakeLinePool(const LineDatabase& database, const std::string& product, std::size_t size,
                         bool lowerCaseTwin = false, const std::string& prefix = "A0000000");

// The station's database and the pool of product on a PostgreSQL server of the test's own
// (which it may stop and start), into login; skips or fails the running test (check with
// HasFatalFailure and IsSkipped) when there is no such server.
void PrepareOwnServerPool(OwnPostgresql& server, StationDatabase& database, LineDatabase& login,
                          const std::string& product, std::size_t size);

// Reads them for the product; empty, or what went wrong.
std::string ReadLineRecords(const LineDatabase& database, const std::string& product, LineRecords& records);

// What the line left that it must not have after each station ran cycles cycles, all
// passed, from a pool of poolSize MEIDs: an MEID in two handsets or two records, one held but
// not recorded or recorded but not held, pool statuses other than produced (2) for exactly
// the recorded MEIDs and free (0) for the rest, and station folders whose result files and
// counters disagree with what their handsets took. poolSize counts the MEIDs whatever the
// letter case of their rows; every row of a recorded MEID is produced, and a row of an MEID
// the pool holds twice is free or in use already (9) otherwise. Empty when the line is
// whole.
std::vector<std::string> LineProblems(std::vector<std::unique_ptr<LineStation>>& line, const LineRecords& records,
                                      int cycles, std::size_t poolSize);

// The MEID with its check digit.
std::string Meid15(const std::string& meid);
