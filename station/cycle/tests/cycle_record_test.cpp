// The record a station cycle leaves in its day's JSON-lines file: driven as an operator
// drives it, read back as a line engineer's program reads it (a JSON parser).
#include "station_fixture.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The day files of cycle records, in name order.
std::vector<fs::path> CycleFiles(const StationBench& bench)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(bench.ProgramDir() / "Result"))
        if (entry.path().filename().string().starts_with("cycles-")) files.push_back(entry.path());
    // The directory gives its entries in no fixed order. The names carry the date year first, so
    // name order is day order, and a run that crosses midnight still yields its earlier cycle
    // first.
    std::sort(files.begin(), files.end());
    return files;
}

// Each line of the day files that is a JSON object, and the number of lines that are not.
std::vector<QJsonObject> CycleLines(const StationBench& bench, int* unreadable = nullptr)
{
    std::vector<QJsonObject> lines;
    for (const fs::path& file : CycleFiles(bench)) {
        std::istringstream in(ReadTextFile(file.string()));
        for (std::string line; std::getline(in, line);) {
            // A line that does not parse gives a null document, which is no object, so a torn line
            // is counted instead of ending the read. An array or a bare value would be counted the
            // same way.
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line));
            if (doc.isObject()) lines.push_back(doc.object());
            else if (unreadable != nullptr) ++*unreadable;
        }
    }
    return lines;
}

std::string Text(const QJsonObject& o, const char* key)
{
    return o.value(key).toString().toStdString();
}

void EnterMeid(StationBench& bench, const std::string& meid)
{
    ASSERT_EQ(bench.RunOperator([&] {
        bench.TypeMeid(meid);
        bench.PressEnter();
    }),
              0);
}

TEST(CycleRecord, PassedAndFailedCyclesEachLeaveOneLineWithTheirStepsAndMeasurements)
{
    StationBench bench;
    EnterMeid(bench, "A0000000002329");
    bench.Handset().EraseItem(1943);
    // 5 mA fails the power-on current test, the third step, so the second line has a failing step
    // that carries a measurement.
    bench.Supply().SetOnCurrent(5e-3);
    EnterMeid(bench, "A0000000002330");

    const std::vector<fs::path> files = CycleFiles(bench);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(cycles-\d{4}-\d{2}-\d{2}\.jsonl)")));
    const std::vector<QJsonObject> lines = CycleLines(bench);
    // The two references below index this vector, so a wrong count has to end the test here.
    ASSERT_EQ(lines.size(), 2u);

    const QJsonObject& passed = lines[0];
    EXPECT_TRUE(std::regex_match(Text(passed, "id"), std::regex("[0-9a-f]{32}")));
    EXPECT_EQ(Text(passed, "outcome"), "PASS");
    // Fourteen digits were entered and the record holds fifteen: the check digit 9 is appended.
    EXPECT_EQ(Text(passed, "meid"), "A00000000023299");
    EXPECT_EQ(Text(passed, "device_id"), "12AF000000000000");
    EXPECT_EQ(Text(passed, "product"), "DEMO");
    EXPECT_EQ(passed.value("station").toInt(), 3);
    EXPECT_EQ(Text(passed, "line"), "L01");
    EXPECT_FALSE(Text(passed, "version").empty());
    EXPECT_TRUE(passed.value("failing_step").isNull());
    EXPECT_LE(Text(passed, "start"), Text(passed, "end"));
    const QJsonArray steps = passed.value("steps").toArray();
    ASSERT_EQ(steps.size(), 14);
    EXPECT_EQ(Text(steps[0].toObject(), "name"), "Start testing");
    const QJsonObject off = steps[1].toObject().value("measurement").toObject();
    EXPECT_EQ(Text(off, "name"), "off current");
    EXPECT_NEAR(off.value("value").toDouble(), 50, 0.5);
    EXPECT_EQ(Text(off, "unit"), "uA");
    EXPECT_EQ(off.value("low").toDouble(), 10);
    EXPECT_EQ(off.value("high").toDouble(), 100);
    const QJsonObject on = steps[2].toObject().value("measurement").toObject();
    EXPECT_NEAR(on.value("value").toDouble(), 45, 0.5);
    EXPECT_EQ(Text(on, "unit"), "mA");
    for (qsizetype i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(Text(steps[i].toObject(), "outcome"), "PASS");
        // A step that measures nothing must lack the key altogether; a null value under it would
        // fail here too.
        EXPECT_EQ(steps[i].toObject().contains("measurement"), i == 1 || i == 2) << i;
    }

    const QJsonObject& failed = lines[1];
    EXPECT_NE(Text(failed, "id"), Text(passed, "id"));
    EXPECT_EQ(Text(failed, "outcome"), "FAIL");
    // The line's failing_step is the whole row text, with the current padded to three places,
    // while the step's own error field below holds just the code.
    EXPECT_EQ(Text(failed, "failing_step"), "Power on current test(  5 mA) ErrCode=ES04");
    const QJsonObject last = failed.value("steps").toArray().last().toObject();
    EXPECT_EQ(Text(last, "outcome"), "FAIL");
    EXPECT_EQ(Text(last, "error"), "ES04");
    EXPECT_NEAR(last.value("measurement").toObject().value("value").toDouble(), 5, 0.5);
    EXPECT_EQ(last.value("measurement").toObject().value("high").toDouble(), 80);
}

TEST(CycleRecord, LineTornByACrashStaysApartFromTheNextCycle)
{
    StationBench bench;
    EnterMeid(bench, "A0000000002329");
    const fs::path file = CycleFiles(bench).at(0);
    // The fragment has no line end, as after a crash in mid-write. The temporary stream closes at
    // the end of this statement, so the bytes are in the file before the next cycle appends. Were
    // the next record joined to them, one readable line would be left instead of two.
    std::ofstream(file, std::ios::app) << R"({"id":"00ff","device_id":"12)";
    bench.Handset().EraseItem(1943);
    EnterMeid(bench, "A0000000002330");
    int unreadable = 0;
    const std::vector<QJsonObject> lines = CycleLines(bench, &unreadable);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(unreadable, 1);
    EXPECT_EQ(Text(lines[1], "meid"), "A0000000002330B");
}

} // namespace
