// A station folder for the label tests: the product DEMO with its settings read, a Result
// folder, the label printer set to a file of the test's own, the waits on the test clock,
// and today's date texts.
#pragma once

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Today's date as a label prints it: day, month and year texts, and the three codes.
struct TodayTexts {
    std::string dd;
    std::string mm;
    std::string yyyy;
    std::string codes;
};
TodayTexts Today();

class LabelStation : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the system settings file with the station's keys and reads it.
    void ReadSettings();
    void WriteTemplate(std::string_view bytes) const;
    std::string TemplatePath() const;
    std::string PrintFile() const;

    WaitClockScope clock{WaitClock::kTest};
    TempFolder folder;
    StationFolder station{folder.Path() + "/station"};
    MessageRecorder messages;
    std::string printer = folder / "printer.out"; // what the label printer received
};
