// The station's files when the program stops dead after any number of bytes of a write (a
// kill or a power cut, played in-process by the table of system calls, so every byte
// position is tried in milliseconds where the kill test of the real program tries a few at
// random): each file read back by the station's own readers holds its old content or its new
// one whole, and a record file its old records and whole new ones only.
#include "counters.h"
#include "cycle_record.h"
#include "cycle_rows.h"
#include "durable_file.h"
#include "file_read.h"
#include "ini_file.h"
#include "result_file.h"
#include "settings.h"
#include "station_audit.h"
#include "system_call_fault.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class CutFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectDir = folder_.Path();
        fs::create_directories(folder_ / "Result");
        fs::create_directories(folder_ / "MEIDStore");
    }
    void TearDown() override { ProjectDir.clear(); }

    // Runs write with the program stopped dead after each number of bytes from 0 to one
    // past total, setting up before each; then check looks at what the disk kept, told
    // how many bytes were written before the cut.
    static void AtEveryCut(std::size_t total, const std::function<void()>& setUp, const std::function<void()>& write,
                           const std::function<void(std::size_t written)>& check)
    {
        for (std::size_t cut = 0; cut <= total + 1; ++cut) {
            SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(total) + " bytes");
            setUp();
            {
                SystemCallFault fault;
                fault.CutAfter(cut);
                write();
            }
            check(std::min(cut, total));
        }
    }

    std::string Path(const std::string& name) const { return folder_ / name; }

    TempFolder folder_;
    MessageRecorder messages_;
};

TEST_F(CutFiles, SettingsFileIsTheOldOrTheNewOne)
{
    const std::string path = Path("DEMO_system.ini");
    const std::string old = "[DEMO]\r\nConnectServer=1\r\nAutoAllocateMEID=1\r\n[VISA]\r\nGPIB0::5::0::INSTR=x\r\n";
    ASSERT_EQ(ReplaceWhole(path, old), 0);
    ASSERT_EQ(IniWriteString(path, "DEMO", "AutoAllocateMEID", "0"), 1);
    std::string fresh;
    ASSERT_TRUE(ReadWholeFile(path, fresh));
    AtEveryCut(
        fresh.size(), [&] { ASSERT_EQ(ReplaceWhole(path, old), 0); },
        [&] { IniWriteString(path, "DEMO", "AutoAllocateMEID", "0"); },
        [&](std::size_t) {
            std::string content;
            ASSERT_TRUE(ReadWholeFile(path, content));
            EXPECT_TRUE(content == old || content == fresh) << content;
            EXPECT_EQ(IniReadString(path, "DEMO", "ConnectServer"), "1");
            EXPECT_EQ(IniReadString(path, "VISA", "GPIB0::5::0::INSTR"), "x");
        });
}

TEST_F(CutFiles, CounterIsTheOldOrTheNewCount)
{
    AtEveryCut(
        std::string("42\n").size(), [&] { ASSERT_EQ(ReplaceWhole(Path("TotalPass.txt"), "41\n"), 0); },
        [&] {
            int counter = 41;
            PassFailFileWrite("TotalPass.txt", counter);
        },
        [&](std::size_t) {
            int counter = -1;
            EXPECT_EQ(PassFailFileRead("TotalPass.txt", counter), 0);
            EXPECT_TRUE(counter == 41 || counter == 42) << counter;
        });
}

// A result file, old or made by the write: the next record the station appends finds only
// whole records before it.
TEST_F(CutFiles, ResultFileKeepsWholeRecordsOnly)
{
    const std::string earlier = FormatResultRecord("[HEAD]\nResult             =FAIL\n[Begin]", {{1, "Start", "FAIL"}});
    const std::string record = FormatResultRecord("[HEAD]\nResult             =PASS\n[Begin]", {{1, "Start", "PASS"}});
    const std::string next = FormatResultRecord("[HEAD]\nResult             =PASS\n[Begin]", {{1, "Again", "PASS"}});
    const std::string path = Path("Result/A00000000023299.txt");
    for (const std::string& before : {earlier, std::string()}) {
        AtEveryCut(
            record.size(),
            [&] {
                fs::remove(path);
                if (!before.empty()) {
                    ASSERT_EQ(ReplaceWhole(path, before), 0);
                }
            },
            [&] { AppendResultRecord(path, record); },
            [&](std::size_t written) {
                const bool whole = written == record.size();
                ASSERT_TRUE(AppendResultRecord(path, next));
                EXPECT_EQ(ReadTextFile(path), before + (whole ? record : "") + next);
                const StationAudit audit = AuditStation(folder_.Path(), folder_ / "MEIDStore");
                EXPECT_TRUE(audit.brokenFiles.empty()) << Describe(audit);
                EXPECT_EQ(audit.passRecords, whole ? 2 : 1) << Describe(audit);
                EXPECT_EQ(audit.failRecords, before.empty() ? 0 : 1) << Describe(audit);
            });
    }
}

// The day file of cycle records: read by the station as it sends missed cycles again, it
// holds every whole line; a line cut short stays a line of its own that no reader takes.
TEST_F(CutFiles, CycleFileKeepsWholeLinesOnly)
{
    const auto cycle = [](const char* id, bool passed) {
        CycleRecord record;
        record.id = id;
        record.meid = "A00000000023299";
        record.product = "DEMO";
        record.start.tm_year = 126;
        record.start.tm_mon = 11;
        record.start.tm_mday = 26;
        record.end = record.start;
        record.passed = passed;
        return record;
    };
    const CycleRecord first = cycle("0123456789abcdef0123456789abcdef", false);
    const CycleRecord second = cycle("00000000000000000000000000000002", true);
    const CycleRecord third = cycle("00000000000000000000000000000003", true);
    const std::string path = CycleFileName(first);
    const auto ids = [&] {
        std::vector<std::string> read;
        std::string content;
        EXPECT_TRUE(ReadWholeFile(path, content));
        std::istringstream in(content);
        for (std::string line; std::getline(in, line);) {
            CycleRecord record;
            if (CycleRecordFromJson(line, record)) read.push_back(record.id);
        }
        return read;
    };
    AtEveryCut(
        CycleJsonLine(second).size(),
        [&] {
            fs::remove(path);
            ASSERT_TRUE(StoreCycleRecord(first));
        },
        [&] { StoreCycleRecord(second); },
        [&](std::size_t written) {
            // Without its line feed the line is whole all the same: the next one's ends it.
            const bool whole = written + 1 >= CycleJsonLine(second).size();
            ASSERT_TRUE(StoreCycleRecord(third));
            const std::vector<std::string> expected = whole ? std::vector<std::string>{first.id, second.id, third.id}
                                                            : std::vector<std::string>{first.id, third.id};
            EXPECT_EQ(ids(), expected);
            const StationAudit audit = AuditStation(folder_.Path(), folder_ / "MEIDStore");
            EXPECT_EQ(audit.passCycleLines, whole ? 2 : 1) << Describe(audit);
            EXPECT_EQ(audit.failCycleLines, 1) << Describe(audit);
        });
}

} // namespace
