// The station program killed at random moments over many cycles: the real program MEID,
// installed into a station folder with its own simulated handset and supply, is driven as
// a keyboard-wedge scanner drives it (Qt's evdev keyboard input reads key events from a
// FIFO, as it reads a USB scanner's from its event device), and killed with SIGKILL while
// it starts, while a cycle runs or while it waits. Afterwards the next start must find the
// station whole: every result file whole records, no counter ahead of its records (and
// behind by no more than one per kill), every MEID that a handset took in the store, and
// a station that starts and passes the next handset.
#include "station_process.h"

#include "meid_text.h"
#include "station_audit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::string MeidNumber(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "A00000000%05X", n);
    return text;
}

std::string Stored(const std::string& meid)
{
    return meid + Meid::FromText(meid).value().CheckDigit();
}

void NextEmptyHandset(StationBench& bench)
{
    bench.Handset().EraseItem(1943);
    bench.Handset().SetProcessCtrl({1, 1, 0, 0, 0, 0, 0, 0});
}

TEST(KilledStation, NextStartFindsRecordsCountersAndStoreInAgreement)
{
    StationBench bench;
    bench.Station().WriteSystemFile();
    const fs::path dir = bench.ProgramDir();
    const fs::path program = InstallProgram(bench, {MEID_PROGRAM, SQL_LIBRARY, TEXTSUB_LIBRARY});
    Scanner scanner;
    ASSERT_TRUE(scanner.Usable());
    const fs::path log = dir.parent_path() / "station.log";

    const auto seed = static_cast<unsigned>(std::random_device{}());
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));

    // Starts the station and scans meid into it once it takes entries; false when it
    // did not get that far before the deadline.
    const auto startAndScan = [&](StationProcess& station, const std::string& meid, Clock::time_point deadline) {
        while (!Identified(bench)) {
            if (Clock::now() >= deadline || !station.Running()) return false;
            std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(200ms); // past the last wait of start-up
        scanner.Scan(meid + "\n");
        return true;
    };

    std::vector<std::string> taken; // MEIDs that a handset holds
    int kills = 0;
    int serial = 0x2329;
    const auto end = Clock::now() + 30s;
    std::string retest; // the MEID of a handset that a kill left written but not passed
    int retests = 0;
    while (Clock::now() < end) {
        // A handset that took its MEID and was not passed is tested again with its MEID, as
        // the operator does; any other gets the next MEID on a fresh handset.
        if (retest.empty()) NextEmptyHandset(bench);
        else ++retests;
        const std::string meid = retest.empty() ? MeidNumber(serial++) : retest;
        scanner.Drain();
        bench.Supply().ClearCommands();
        StationProcess station(program, scanner.Path(), log);
        ASSERT_TRUE(station.Started());
        // Now and then while it starts; mostly while a cycle runs, from its entry to past
        // its end.
        const bool inStartUp = std::uniform_int_distribution<int>(0, 9)(random) == 0;
        const auto killAt =
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, inStartUp ? 1500 : 4500)(random));
        if (inStartUp) {
            std::this_thread::sleep_for(killAt);
        } else if (startAndScan(station, meid, Clock::now() + 20s)) {
            std::this_thread::sleep_for(killAt);
        }
        ASSERT_TRUE(station.Running()) << ReadTextFile(log.string());
        station.Kill();
        ++kills;
        const auto held = bench.Handset().Meid();
        if (held) taken.push_back(*held);
        const bool passed = bench.Handset().ProcessCtrl().value_or(handset_sim::ProcessFlags{})[2] == 1;
        retest = held && !passed ? *held : std::string();
    }

    // The next start: it takes the next handset as on any day.
    NextEmptyHandset(bench);
    scanner.Drain();
    bench.Supply().ClearCommands();
    const int counted = CyclesCounted(bench);
    const std::string last = MeidNumber(serial);
    {
        StationProcess station(program, scanner.Path(), log);
        ASSERT_TRUE(startAndScan(station, last, Clock::now() + 20s)) << ReadTextFile(log.string());
        // A scan that came while start-up still waited on the supply is not taken: scan again.
        const std::size_t identified = bench.Supply().Commands().size();
        for (int again = 0; again < 3; ++again) {
            if (WaitFor([&] { return bench.Supply().Commands().size() > identified; }, 3s)) break;
            scanner.Clear();
            scanner.Scan(last + "\n");
        }
        EXPECT_TRUE(WaitFor([&] { return CyclesCounted(bench) > counted; }, 20s)) << ReadTextFile(log.string());
    }
    EXPECT_EQ(bench.Handset().Meid().value_or(""), last);
    const std::string record = ReadTextFile((dir / "Result" / (Stored(last) + ".txt")).string());
    EXPECT_NE(record.find("Result             =PASS"), std::string::npos) << record;
    taken.push_back(last);

    const StationAudit audit = AuditStation(dir.string(), bench.StoreDir().string());
    const std::string seen = Describe(audit) + "; " + std::to_string(kills) + " kills";
    EXPECT_TRUE(audit.brokenFiles.empty()) << seen;
    const int passCounter = audit.passCounter.value_or(0);
    const int failCounter = audit.failCounter.value_or(0);
    EXPECT_LE(passCounter, audit.passRecords) << seen;
    EXPECT_LE(failCounter, audit.failRecords) << seen;
    EXPECT_LE(audit.passRecords + audit.failRecords - passCounter - failCounter, kills) << seen;
    for (const auto& meid : taken) EXPECT_TRUE(audit.storeEntries.contains(Stored(meid))) << meid << ": " << seen;
    std::printf("seed %u: %d kills, %d handsets tested again, %zu MEIDs taken; %s\n", seed, kills, retests,
                taken.size(), seen.c_str());
}

} // namespace
