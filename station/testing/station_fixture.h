// A whole station on the bench for tests and benchmarks: a station folder of its own
// (test_support.h's, product DEMO unless named) set up for stand-alone writing with a supply, a
// simulated handset on a pseudo-terminal and a simulated supply on loopback behind a VISA
// alias. RunOperator starts the real station in-process, lets the given actions run from
// its event loop as an operator would, and quits it. The station's waits keep the test
// clock there (delay.h), unless the bench is put on the real one: the tally still counts
// every wait the station asked for.
#pragma once

#include "handset_simulator.h"
#include "supply_simulator.h"
#include "test_support.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TableRow {
    int number = 0;
    std::string text;
    std::string result;
};

class StationBench {
public:
    // The supply is reached through the front end given (a SCPI socket unless told).
    explicit StationBench(const std::string& supplyModel = "66309D", const std::string& productName = "DEMO",
                          supply_sim::SupplyFrontEnd supplyFrontEnd = supply_sim::SupplyFrontEnd::Socket);
    StationBench(const StationBench&) = delete;
    StationBench& operator=(const StationBench&) = delete;

    // The settings; RunOperator writes the system settings file.
    StationFolder& Station() { return station_; }
    handset_sim::HandsetSimulator& Handset() { return *handset_; }
    supply_sim::SupplySimulator& Supply() { return *supply_; }

    // Starts the station, runs actions from its event loop, quits; main's result.
    int RunOperator(const std::function<void()>& actions);
    // The station's waits take their time in the runs from now on: for what depends on
    // time passing (a late answer, a benchmark).
    void UseRealClock() { clock_ = WaitClock::kReal; }
    // What the station's waits asked for in the last run, on whichever clock.
    const WaitTally& Waits() const { return waits_; }

    // Operator actions and what the operator sees (inside RunOperator).
    void TypeMeid(const std::string& text);
    void PressEnter();
    void ClickStart();
    void ChooseMenu(int entry);
    std::vector<TableRow> Table() const;
    std::string Verdict() const;
    int VerdictColor() const; // the colour that fills the verdict's box

    const std::vector<Message>& Messages() const { return messages_.Messages(); }
    std::filesystem::path ProgramDir() const { return station_.Dir(); }
    std::filesystem::path StoreDir() const { return temp_ / "store/MEID"; }

private:
    TempFolder temp_;
    std::unique_ptr<handset_sim::HandsetSimulator> handset_;
    std::unique_ptr<supply_sim::SupplySimulator> supply_;
    StationFolder station_;
    MessageRecorder messages_;
    WaitClock clock_ = WaitClock::kTest;
    WaitTally waits_;
};
