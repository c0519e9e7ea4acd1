// A line of station programs on one pool while its database goes wrong between cycles:
// the SQLite file deleted, made read-only and made writable again, and the PostgreSQL
// server restarted while the stations are idle. Each cycle that meets a broken file fails
// before it takes an MEID, with the library's box (closed with Escape, as an operator
// does); no station dies; the line works again without a restart once the file is back
// and writable, and at once after the server's restart. Afterwards every MEID a handset
// took is recorded once and produced in the pool, the rest are free, and each station's
// result files and counters agree with its cycles.
#include "station_line.h"

#include "own_postgresql.h"
#include "station_audit.h"
#include "station_database.h"

#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kStations = 3;
constexpr int kPoolSize = kStations * 4 + 4;

using Line = std::vector<std::unique_ptr<LineStation>>;

// One round: every station starts a cycle at once; Escape closes the boxes a fault shows.
// The cycles as they ended, or what went wrong.
std::string Round(Line& line, int cycle, std::vector<LineCycle>& ended)
{
    ended.assign(line.size(), {});
    for (auto& station : line) station->BeginCycle(cycle, 0ms);
    std::vector<bool> done(line.size(), false);
    auto lastEscape = std::chrono::steady_clock::now();
    for (std::size_t left = line.size(); left > 0;) {
        const bool escape = std::chrono::steady_clock::now() - lastEscape > 500ms;
        if (escape) lastEscape = std::chrono::steady_clock::now();
        for (std::size_t s = 0; s < line.size(); ++s) {
            if (done[s]) continue;
            std::string why;
            if (line[s]->PollCycle(ended[s], why)) {
                if (!why.empty()) return "station " + std::to_string(s) + ": " + why;
                done[s] = true;
                --left;
            } else if (escape) {
                line[s]->Keys().Press(KEY_ESC);
            }
        }
        std::this_thread::sleep_for(5ms);
    }
    return {};
}

// Makes the file read-only for the stations, or writable again: its mode for an ordinary
// user, the immutable attribute for root (whom no mode stops). False when the file system
// cannot do it.
bool SetReadOnly(const std::string& path, bool readOnly)
{
    if (::geteuid() != 0) return ::chmod(path.c_str(), readOnly ? 0444 : 0664) == 0;
    const std::string command = std::string("chattr ") + (readOnly ? "+i" : "-i") + " '" + path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// What the line left against what its cycles did: passed gives each station's passed
// cycles, failed its failed ones (which took no MEID).
std::string Problems(Line& line, const LineDatabase& login, const std::string& product, int passed, int failed)
{
    LineRecords records;
    if (std::string why = ReadLineRecords(login, product, records); !why.empty()) return why;
    std::string problems;
    std::multiset<std::string> taken;
    for (auto& station : line) taken.insert(station->Taken().begin(), station->Taken().end());
    if (records.recorded != taken) problems += "the production records are not the MEIDs the handsets took\n";
    if (records.pool.size() != static_cast<std::size_t>(kPoolSize)) problems += "the pool lost MEIDs\n";
    for (const auto& [meid, status] : records.pool)
        if (status != (taken.contains(meid) ? 2 : 0))
            problems += meid + " has the pool status " + std::to_string(status) + "\n";
    for (std::size_t s = 0; s < line.size(); ++s) {
        StationBench& bench = line[s]->Bench();
        const StationAudit audit = AuditStation(bench.ProgramDir().string(), bench.StoreDir().string());
        if (!audit.brokenFiles.empty() || audit.passRecords != passed || audit.failRecords != failed ||
            audit.passCounter.value_or(0) != passed || audit.failCounter.value_or(0) != failed)
            problems += "station " + std::to_string(s) + ": " + Describe(audit) + "\n";
    }
    return problems;
}

std::string Product(const char* kind)
{
    return kind + std::to_string(getpid());
}

TEST(LineFaults, SqliteFileDeletedMadeReadOnlyAndWritableAgain)
{
    StationDatabase database;
    {
        const SetUpLock lock;
        PrepareStationDatabase(Backend::kSqlite, database);
    }
    const LineDatabase login{database.server, database.user, database.password};
    const std::string product = Product("F");
    ASSERT_EQ(MakeLinePool(login, product, kPoolSize), "");
    const std::string file = database.server.substr(std::string("sqlite:").size());

    Line line;
    for (int s = 0; s < kStations; ++s) line.push_back(std::make_unique<LineStation>(product, login, s));
    for (auto& station : line) ASSERT_EQ(station->Start({}), "");
    std::vector<LineCycle> ended;
    int cycle = 0;
    const auto round = [&](bool pass, const char* what) {
        ASSERT_EQ(Round(line, cycle++, ended), "") << what;
        for (std::size_t s = 0; s < line.size(); ++s) {
            EXPECT_EQ(ended[s].passed, pass) << what << ", station " << s;
            if (!pass) {
                EXPECT_FALSE(ended[s].meid.has_value()) << what << ", station " << s << " wrote an MEID";
            }
        }
    };
    round(true, "before the faults");

    // Deleted: nothing more goes into the file the stations still hold open. Put back (the
    // same file), the stations work on it again.
    const std::string kept = file + ".kept";
    fs::create_hard_link(file, kept);
    fs::remove(file);
    round(false, "the file deleted");
    fs::create_hard_link(kept, file);
    fs::remove(kept);
    round(true, "the file put back");

    // Read-only: no station dies writing the mapped -shm; writable again, they go on.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (!SetReadOnly(file + suffix, true)) GTEST_SKIP() << "the file system cannot make " << file << " read-only";
    }
    round(false, "the file read-only");
    for (const char* suffix : {"", "-wal", "-shm"}) ASSERT_TRUE(SetReadOnly(file + suffix, false));
    round(true, "the file writable again");

    for (auto& station : line) station->Kill();
    EXPECT_EQ(Problems(line, login, product, 3, 2), "");
}

TEST(LineFaults, PostgresqlRestartedWhileTheStationsAreIdle)
{
    OwnPostgresql server;
    StationDatabase database;
    LineDatabase login;
    const std::string product = Product("R");
    PrepareOwnServerPool(server, database, login, product, kPoolSize);
    if (HasFatalFailure() || IsSkipped()) return;

    Line line;
    for (int s = 0; s < kStations; ++s) line.push_back(std::make_unique<LineStation>(product, login, s));
    for (auto& station : line) ASSERT_EQ(station->Start({}), "");
    std::vector<LineCycle> ended;
    for (int cycle = 0; cycle < 3; ++cycle) {
        if (cycle > 0) {
            // Maintenance between two rounds: the first cycle after it passes on every station.
            ASSERT_EQ(server.Halt(), "");
            ASSERT_EQ(server.Restart(), "");
        }
        ASSERT_EQ(Round(line, cycle, ended), "");
        for (std::size_t s = 0; s < line.size(); ++s)
            EXPECT_TRUE(ended[s].passed && ended[s].meid) << "round " << cycle << ", station " << s;
    }
    for (auto& station : line) station->Kill();
    EXPECT_EQ(Problems(line, login, product, 3, 0), "");
}

} // namespace
