// Faults in the middle of a cycle, each as the line meets it: the handset or the supply
// goes wrong at a given step (the handset's write taken but its answers broken among
// them), or the disk is full when a store entry or a counter is written. Each cycle must
// end with a FAIL row that names the step, and leave the result records, the counters and
// the local store in agreement: every record whole, each counter equal to the records of
// its verdict, every MEID that a handset took in the store.
#include "station_fixture.h"

#include "full_disk.h"
#include "main_window.h"
#include "meid_panels.h"
#include "panel.h"
#include "station_audit.h"
#include "system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kNvWrite = 0x27;
constexpr const char* kMeid = "A0000000002329";
constexpr const char* kStoredMeid = "A00000000023299";
const handset_sim::ProcessFlags kUnmarked{1, 1, 0, 0, 0, 0, 0, 0};

struct Outcome {
    std::vector<TableRow> rows;
    std::string verdict;
};

std::string Rows(const std::vector<TableRow>& rows)
{
    std::string all;
    for (const auto& r : rows) all += std::to_string(r.number) + "," + r.text + "," + r.result + "\n";
    return all;
}

// One cycle for kMeid, typed in as the operator does; fault runs once, between two rows or
// waits of the cycle, as soon as when holds.
Outcome CycleWithFault(StationBench& bench, const std::function<bool()>& when, const std::function<void()>& fault)
{
    Outcome out;
    bool done = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (done || !when()) return;
        done = true;
        fault();
    });
    watch.start(0);
    bench.TypeMeid(kMeid);
    bench.PressEnter();
    watch.stop();
    EXPECT_TRUE(done) << "the fault never came";
    out.rows = bench.Table();
    out.verdict = bench.Verdict();
    return out;
}

Outcome Cycle(StationBench& bench)
{
    return CycleWithFault(
        bench, [] { return true; }, [] {});
}

void ExpectFailedAt(const Outcome& out, const std::string& lastRow)
{
    ASSERT_FALSE(out.rows.empty());
    EXPECT_EQ(out.rows.back().text, lastRow) << Rows(out.rows);
    EXPECT_EQ(out.rows.back().result, "FAIL") << Rows(out.rows);
    EXPECT_EQ(out.verdict, "FAIL");
}

// Records whole, each counter equal to its records, and the MEID the handset holds (if any)
// in the store.
void ExpectInAgreement(StationBench& bench, int passes, int fails)
{
    const StationAudit audit = AuditStation(bench.ProgramDir().string(), bench.StoreDir().string());
    EXPECT_TRUE(audit.brokenFiles.empty()) << Describe(audit);
    EXPECT_TRUE(audit.strayFiles.empty()) << Describe(audit);
    EXPECT_EQ(audit.passRecords, passes) << Describe(audit);
    EXPECT_EQ(audit.failRecords, fails) << Describe(audit);
    EXPECT_EQ(audit.passCounter.value_or(0), passes) << Describe(audit);
    EXPECT_EQ(audit.failCounter.value_or(0), fails) << Describe(audit);
    if (bench.Handset().Meid().has_value()) {
        EXPECT_TRUE(audit.storeEntries.contains(*bench.Handset().Meid() + "9")) << Describe(audit);
    }
}

struct HandsetFault {
    const char* name;
    std::function<void(handset_sim::HandsetSimulator&)> fault;
};

void PrintTo(const HandsetFault& c, std::ostream* os)
{
    *os << c.name;
}

class HandsetFaultAfterTheWrite : public ::testing::TestWithParam<HandsetFault> {};

// The handset took the MEID and then goes wrong before its read-back: the read-back fails
// (within its bounded attempts, whatever the handset sends), the MEID stays in that handset
// and in the store, and the handset is not marked as passed.
TEST_P(HandsetFaultAfterTheWrite, FailsTheReadBackAndKeepsTheMeidTaken)
{
    StationBench bench;
    Outcome out;
    bench.Handset().AfterWriteOf(1943, [&] { GetParam().fault(bench.Handset()); });
    bench.RunOperator([&] { out = Cycle(bench); });
    ExpectFailedAt(out, "Read MEID, ErrCode=ES28");
    EXPECT_EQ(bench.Handset().Meid().value_or(""), kMeid);
    EXPECT_EQ(bench.Handset().ProcessCtrl().value_or(handset_sim::ProcessFlags{}), kUnmarked);
    ExpectInAgreement(bench, 0, 1);
    EXPECT_TRUE(bench.Messages().empty());
}

const HandsetFault kHandsetFaults[] = {
    {"Unplugged", [](handset_sim::HandsetSimulator& h) { h.UnplugAtNextRequest(); }},
    {"BadCrcs", [](handset_sim::HandsetSimulator& h) { h.CorruptCrc(1000); }},
    {"Garbage", [](handset_sim::HandsetSimulator& h) { h.SendGarbage(1000); }},
    {"EndlessStreamWithoutAFlag", [](handset_sim::HandsetSimulator& h) { h.SetBabbling(true); }},
};

INSTANTIATE_TEST_SUITE_P(Faults, HandsetFaultAfterTheWrite, ::testing::ValuesIn(kHandsetFaults),
                         [](const auto& param) { return std::string(param.param.name); });

// The handset takes the MEID but every answer to its writes is broken: the write step
// fails, the MEID stays taken (in the handset and in the store), and the same handset
// tested again with its MEID passes without a second write.
TEST(HandsetFault, BrokenWriteAnswersFailTheWriteAndTheRetestPasses)
{
    StationBench bench;
    bench.Handset().CorruptWriteAnswers(1943, 3);
    Outcome broken;
    Outcome retest;
    int writesBeforeRetest = 0;
    bench.RunOperator([&] {
        broken = Cycle(bench);
        writesBeforeRetest = bench.Handset().CountNv(kNvWrite, 1943);
        retest = Cycle(bench);
    });
    ExpectFailedAt(broken, "Write MEID, ErrCode=ES28");
    EXPECT_EQ(writesBeforeRetest, 3);
    EXPECT_EQ(retest.verdict, "PASS") << Rows(retest.rows);
    EXPECT_EQ(bench.Handset().CountNv(kNvWrite, 1943), 3);
    EXPECT_EQ(bench.Handset().Meid().value_or(""), kMeid);
    ExpectInAgreement(bench, 1, 1);
}

struct SupplyFault {
    const char* name;
    std::function<void(supply_sim::SupplySimulator&)> fault;
    bool told; // the operator is told that the supply cannot be reached
};

void PrintTo(const SupplyFault& c, std::ostream* os)
{
    *os << c.name;
}

class SupplyFaultAtThePowerOnTest : public ::testing::TestWithParam<SupplyFault> {};

// The supply goes wrong once the power-on current test has set its output: the test fails
// before the handset is touched, and the next cycle, with the supply back, passes without
// a restart of the station.
TEST_P(SupplyFaultAtThePowerOnTest, FailsThatTestAndTheNextCyclePasses)
{
    StationBench bench;
    Outcome faulted;
    Outcome next;
    int connectionsAfterFault = -1;
    std::size_t messagesAfterFault = 0;
    bench.RunOperator([&] {
        {
            // The fault comes in the wait after the output is set, while the supply takes it.
            const WaitClockScope clock(WaitClock::kReal);
            faulted = CycleWithFault(
                bench,
                [&] {
                    const auto sent = bench.Supply().Commands();
                    return std::find(sent.begin(), sent.end(), "CURR 1.000000\n") != sent.end();
                },
                [&] { GetParam().fault(bench.Supply()); });
        }
        connectionsAfterFault = bench.Handset().Connections();
        messagesAfterFault = bench.Messages().size();
        bench.Supply().SetFault(supply_sim::SupplyFault::None);
        bench.Supply().SetReachable(true);
        next = Cycle(bench);
    });
    ExpectFailedAt(faulted, "Power on current test(  0 mA) ErrCode=ES04");
    EXPECT_EQ(connectionsAfterFault, 0) << "the handset is not touched";
    if (GetParam().told) {
        ASSERT_EQ(messagesAfterFault, 1u);
        EXPECT_EQ(bench.Messages()[0].text.rfind("The power supply cannot be reached (", 0), 0u)
            << bench.Messages()[0].text;
    } else {
        EXPECT_EQ(messagesAfterFault, 0u);
    }
    EXPECT_EQ(bench.Messages().size(), messagesAfterFault);
    EXPECT_EQ(next.verdict, "PASS") << Rows(next.rows);
    EXPECT_EQ(bench.Handset().Meid().value_or(""), kMeid);
    ExpectInAgreement(bench, 1, 1);
}

const SupplyFault kSupplyFaults[] = {
    {"StopsAnswering", [](supply_sim::SupplySimulator& s) { s.SetFault(supply_sim::SupplyFault::Silent); }, false},
    {"ClosesItsConnection",
     [](supply_sim::SupplySimulator& s) {
         s.SetReachable(false);
         s.SetReachable(true);
     },
     true},
    {"GoesAway", [](supply_sim::SupplySimulator& s) { s.SetReachable(false); }, true},
};

INSTANTIATE_TEST_SUITE_P(Faults, SupplyFaultAtThePowerOnTest, ::testing::ValuesIn(kSupplyFaults),
                         [](const auto& param) { return std::string(param.param.name); });

// One cycle that must fail at lastRow without writing anything into the handset.
Outcome CycleFailingBeforeTheWrite(StationBench& bench, const std::string& lastRow)
{
    Outcome out;
    bench.RunOperator([&] { out = Cycle(bench); });
    ExpectFailedAt(out, lastRow);
    EXPECT_EQ(bench.Handset().CountNv(kNvWrite, 1943), 0);
    EXPECT_FALSE(bench.Handset().Meid().has_value());
    return out;
}

// The store's disk is full when the MEID's entry is to be made: the cycle fails at its store
// step, says why, and writes nothing into the handset.
TEST(DiskFull, AtTheStoreEntryFailsBeforeTheWrite)
{
    StationBench bench;
    fs::create_directories(bench.StoreDir());
    FullDisk disk(bench.StoreDir().string());
    disk.UseUpEntries();
    disk.Fill();
    CycleFailingBeforeTheWrite(bench, "Check MEID store fail");
    ASSERT_EQ(bench.Messages().size(), 1u);
    EXPECT_EQ(bench.Messages()[0].title, "Warning");
    EXPECT_NE(bench.Messages()[0].text.find(bench.StoreDir().string()), std::string::npos) << bench.Messages()[0].text;
    EXPECT_NE(bench.Messages()[0].text.find("No space left on device"), std::string::npos) << bench.Messages()[0].text;
    ExpectInAgreement(bench, 0, 1);
}

// Another station of the workstation's store takes the MEID right after this station found
// it new: this station's entry is then not its own, and it writes nothing.
int StatThenAnotherStationsEntry(const char* path, struct stat* info)
{
    const int result = ::stat(path, info);
    if (result != 0 && std::string_view(path).ends_with(".txt") && fs::exists(fs::path(path).parent_path())) {
        const int saved = errno;
        ::close(::open(path, O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
        errno = saved;
    }
    return result;
}

TEST(SharedStore, MeidTakenByAnotherStationAfterTheCheckIsNotWritten)
{
    StationBench bench;
    fs::create_directories(bench.StoreDir() / "A0000000002");
    Sys().stat = StatThenAnotherStationsEntry;
    CycleFailingBeforeTheWrite(bench, "MEID dumplicated");
    ResetSystemCalls();
}

// The station folder's disk is full when the pass counter is to be written, while the
// record still fitted into its result file's last page: the counter stays behind its
// records (never ahead), no temporary file is left, and once the disk has room again the
// next count catches up with every record.
TEST(DiskFull, AtTheCounterLeavesItBehindItsRecordsUntilThereIsRoom)
{
    StationBench bench;
    const fs::path dir = bench.ProgramDir();
    bench.Station().WriteSystemFile();
    const fs::path kept = dir.parent_path() / "station-files";
    fs::copy(dir, kept, fs::copy_options::recursive);
    FullDisk disk(dir.string());
    if (!disk.Mounted()) GTEST_SKIP() << "needs a small file system of its own (root)";
    fs::copy(kept, dir, fs::copy_options::recursive);

    Outcome first;
    Outcome full;
    Outcome roomAgain;
    std::string passShown;
    StationAudit whileFull;
    bench.RunOperator([&] {
        first = Cycle(bench);
        disk.Fill();
        full = Cycle(bench); // the same handset again: its record goes below the first
        GetCtrlVal(Mainhandle(), MainPanel::kPassCount, passShown);
        whileFull = AuditStation(dir.string(), bench.StoreDir().string());
        fs::remove(dir / ".filler");
        roomAgain = Cycle(bench);
    });
    EXPECT_EQ(first.verdict, "PASS") << Rows(first.rows);
    EXPECT_EQ(full.verdict, "PASS") << Rows(full.rows);
    EXPECT_EQ(passShown, "2");
    EXPECT_EQ(whileFull.passRecords, 2) << Describe(whileFull);
    EXPECT_EQ(whileFull.passCounter, 1) << Describe(whileFull);
    EXPECT_TRUE(whileFull.strayFiles.empty()) << Describe(whileFull);
    ASSERT_FALSE(bench.Messages().empty());
    EXPECT_EQ(bench.Messages()[0], (Message{"Waining", "Create the PASS/FAIL file is error!"}));
    EXPECT_EQ(roomAgain.verdict, "PASS");
    EXPECT_EQ(bench.Messages().size(), 1u);
    ExpectInAgreement(bench, 3, 0);
}

} // namespace
