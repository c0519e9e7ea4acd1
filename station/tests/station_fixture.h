// A whole station on the bench for tests and benchmarks: a station folder of its own
// (program folder with the main panel file, a product DEMO with its three settings files),
// a simulated handset on a pseudo-terminal and a simulated supply on loopback behind a
// VISA alias. RunOperator starts the real station in-process, lets the given actions run
// from its event loop as an operator would, and quits it.
#pragma once

#include "handset_simulator.h"
#include "supply_simulator.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct TableRow {
    int number = 0;
    std::string text;
    std::string result;
};

struct Message {
    std::string title;
    std::string text;
};

class StationBench {
public:
    // The product's system settings start from a stand-alone station with a supply;
    // Product() and Common() change them before Write().
    explicit StationBench(const std::string& supplyModel = "66309D");
    ~StationBench();
    StationBench(const StationBench&) = delete;
    StationBench& operator=(const StationBench&) = delete;

    std::map<std::string, std::string>& Product() { return product_; }
    std::map<std::string, std::string>& Common() { return common_; }
    // Writes the settings files (called by RunOperator when not done yet).
    void Write();

    handset_sim::HandsetSimulator& Handset() { return *handset_; }
    supply_sim::SupplySimulator& Supply() { return *supply_; }

    // Starts the station, runs actions from its event loop, quits; main's result.
    int RunOperator(const std::function<void()>& actions);

    // Operator actions (inside RunOperator).
    void TypeMeid(const std::string& text);
    void PressEnter();
    void ClickStart();
    void ChooseMenu(int entry);
    std::vector<TableRow> Table() const;
    std::string Verdict() const;
    int VerdictColor() const;

    const std::vector<Message>& Messages() const { return messages_; }
    const std::filesystem::path& ProgramDir() const { return programDir_; }
    const std::filesystem::path& StoreDir() const { return storeDir_; }
    std::string ReadFile(const std::filesystem::path& path) const;

private:
    std::filesystem::path root_;
    std::filesystem::path programDir_;
    std::filesystem::path storeDir_;
    std::string oldHome_;
    std::map<std::string, std::string> product_;
    std::map<std::string, std::string> common_;
    bool written_ = false;
    std::vector<Message> messages_;
    std::unique_ptr<handset_sim::HandsetSimulator> handset_;
    std::unique_ptr<supply_sim::SupplySimulator> supply_;
};
