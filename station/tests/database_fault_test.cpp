// Database faults in the middle of an allocated cycle, on the real station program: the
// database server stops while a cycle runs (a PostgreSQL server of the test's own, so that
// no other test sees it go), and the station is killed between taking an MEID from the pool
// and writing it into the handset (the handset hangs at that write). The cycle ends with a
// FAIL row or not at all; afterwards the pool, the production records, the result files,
// the counters and the store agree, an MEID taken and not written stays taken, and the
// station passes the next handset: once the server is back, without a restart.
#include "station_line.h"

#include "diag_packets.h"
#include "own_postgresql.h"
#include "station_audit.h"
#include "station_database.h"

#include <linux/input.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kPoolSize = 4;
constexpr std::uint16_t kMeidItem = 1943;

std::string Product(const char* kind)
{
    return kind + std::to_string(getpid());
}

// Runs a cycle as the operator does while a database fault may show boxes: the station's
// boxes are modal, and Escape closes each (the main window takes Escape for nothing).
// started runs once, as soon as the supply shows that the cycle began.
template <typename Started>
std::string RunClosingBoxes(LineStation& station, int cycle, LineCycle& ended, Started started)
{
    const std::size_t before = station.Bench().Supply().Commands().size();
    station.BeginCycle(cycle, 0ms);
    std::string why;
    bool began = false;
    auto lastEscape = std::chrono::steady_clock::now();
    while (!station.PollCycle(ended, why)) {
        if (!began && station.Bench().Supply().Commands().size() > before) {
            began = true;
            started();
        }
        if (began && std::chrono::steady_clock::now() - lastEscape > 500ms) {
            station.Keys().Press(KEY_ESC);
            lastEscape = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(5ms);
    }
    return why;
}

// The text of every FAIL record of the station's result files.
std::string FailRecords(const fs::path& programDir)
{
    std::string found;
    for (const auto& entry : fs::directory_iterator(programDir / "Result")) {
        const std::string text = ReadTextFile(entry.path().string());
        if (text.find("Result             =FAIL") != std::string::npos) found += text;
    }
    return found;
}

TEST(DatabaseFaults, ServerStoppedDuringACycleFailsItAndTheStationWorksOnceItIsBack)
{
    OwnPostgresql server;
    StationDatabase database;
    LineDatabase login;
    const std::string product = Product("D");
    PrepareOwnServerPool(server, database, login, product, kPoolSize);
    if (HasFatalFailure() || IsSkipped()) return;

    LineStation station(product, login, 0);
    ASSERT_EQ(station.Start({}), "");
    LineCycle first;
    ASSERT_EQ(station.RunCycle(0, first), "");
    ASSERT_TRUE(first.passed && first.meid);

    // The server goes while the supply powers the handset, before the cycle reaches the pool.
    LineCycle lost;
    std::string halted = "not halted";
    ASSERT_EQ(RunClosingBoxes(station, 1, lost, [&] { halted = server.Halt(); }), "");
    ASSERT_EQ(halted, "");
    EXPECT_FALSE(lost.passed);
    EXPECT_FALSE(lost.meid.has_value()) << "the handset got " << *lost.meid;
    const std::string failed = FailRecords(station.Bench().ProgramDir());
    EXPECT_NE(failed.find("Allocat MEID fail"), std::string::npos) << failed;

    ASSERT_EQ(server.Restart(), "");
    LineCycle back;
    ASSERT_EQ(RunClosingBoxes(station, 2, back, [] {}), "");
    EXPECT_TRUE(back.passed) << "the station did not work again once the server was back:\n"
                             << FailRecords(station.Bench().ProgramDir());
    EXPECT_NE(ReadTextFile(station.Log().string()).find(" database: the lost connection to the database is open again"),
              std::string::npos)
        << "the station's log tells the connection opened again";
    station.Kill();

    LineRecords records;
    ASSERT_EQ(ReadLineRecords(login, product, records), "");
    std::multiset<std::string> produced{*first.meid};
    if (back.meid) produced.insert(*back.meid);
    EXPECT_EQ(records.recorded, produced);
    for (const auto& [meid, status] : records.pool) EXPECT_EQ(status, produced.contains(meid) ? 2 : 0) << meid;
    const StationAudit audit = AuditStation(station.Bench().ProgramDir().string(), station.Bench().StoreDir().string());
    const std::string seen = Describe(audit);
    EXPECT_TRUE(audit.brokenFiles.empty()) << seen;
    EXPECT_EQ(audit.passCounter.value_or(0), 2) << seen;
    EXPECT_EQ(audit.failCounter.value_or(0), 1) << seen;
    EXPECT_EQ(audit.passRecords, 2) << seen;
    EXPECT_EQ(audit.failRecords, 1) << seen;
    for (const std::string& meid : audit.storeEntries) EXPECT_TRUE(produced.contains(meid)) << meid << ": " << seen;
}

class KilledBeforeTheWriteTest : public ::testing::TestWithParam<Backend> {};

TEST_P(KilledBeforeTheWriteTest, TheTakenMeidStaysTakenAndTheNextStartFindsTheStationWhole)
{
    StationDatabase database;
    {
        const SetUpLock lock;
        PrepareStationDatabase(GetParam(), database);
        if (HasFatalFailure() || IsSkipped()) return;
    }
    const LineDatabase login{database.server, database.user, database.password};
    const std::string product = Product(GetParam() == Backend::kSqlite ? "KL" : "KP");
    ASSERT_EQ(MakeLinePool(login, product, kPoolSize), "");

    LineStation station(product, login, 0);
    ASSERT_EQ(station.Start({kTestWaitClock}), "");
    handset_sim::HandsetSimulator& handset = station.Bench().Handset();
    // The MEID is taken from the pool before it is written: killed as the write reaches the
    // handset, which neither carries it out nor answers.
    station.BeginCycle(0, 0ms);
    handset.HangAtWrite(kMeidItem);
    LineCycle ended;
    std::string why;
    bool killed = false;
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!killed && std::chrono::steady_clock::now() < until) {
        ASSERT_FALSE(station.PollCycle(ended, why)) << "the cycle ended before its write: " << why;
        if (handset.CountNv(diag::kCmdNvWrite, kMeidItem) > 0) {
            station.Kill();
            killed = true;
        }
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(killed) << ReadTextFile(station.Log().string());
    EXPECT_FALSE(handset.Meid().has_value());
    LineRecords records;
    ASSERT_EQ(ReadLineRecords(login, product, records), "");
    std::string taken;
    for (const auto& [meid, status] : records.pool)
        if (status == 1) taken = meid;
    ASSERT_NE(taken, "") << "no MEID taken in the pool";

    // The next start: the handset answers again and passes with another MEID.
    handset.SetSilent(false);
    ASSERT_EQ(station.Start({kTestWaitClock}), "");
    LineCycle next;
    ASSERT_EQ(station.RunCycle(1, next), "");
    station.Kill();
    ASSERT_TRUE(next.passed && next.meid) << ReadTextFile(station.Log().string());
    EXPECT_NE(*next.meid, taken);

    ASSERT_EQ(ReadLineRecords(login, product, records), "");
    EXPECT_EQ(records.recorded, std::multiset<std::string>{*next.meid});
    for (const auto& [meid, status] : records.pool)
        EXPECT_EQ(status, meid == taken ? 1 : meid == *next.meid ? 2 : 0) << meid;
    const StationAudit audit = AuditStation(station.Bench().ProgramDir().string(), station.Bench().StoreDir().string());
    const std::string seen = Describe(audit);
    EXPECT_TRUE(audit.brokenFiles.empty()) << seen;
    EXPECT_TRUE(audit.strayFiles.empty()) << seen;
    EXPECT_EQ(audit.passCounter.value_or(0), 1) << seen;
    EXPECT_EQ(audit.failCounter.value_or(0), 0) << seen;
    EXPECT_EQ(audit.passRecords, 1) << seen;
    EXPECT_EQ(audit.failRecords, 0) << seen;
    for (const std::string& meid : audit.storeEntries) EXPECT_EQ(meid, *next.meid) << seen;
}

INSTANTIATE_TEST_SUITE_P(Databases, KilledBeforeTheWriteTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql),
                         [](const ::testing::TestParamInfo<Backend>& tested) {
                             return tested.param == Backend::kSqlite ? "Sqlite" : "Postgresql";
                         });

} // namespace
