// Scanned stations of two products reserving one MEID at the same moment, each a process
// of its own on one SQLite file and on PostgreSQL: exactly one of them may write it, every
// other one is refused, and the line's reservation table holds the winner's reservation.
#include "meid.h"
#include "sql_quoting.h"
#include "sqllib.h"
#include "station_database.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Races eight worker processes for one MEID per round and compares what they print with what the
// database holds. The fixture prepares the database, the tables of two products and a folder for
// the outputs. Spawn starts workers that wait on a shared pipe, and closing that pipe releases
// them together. Only after the workers have ended does the test read their files, find the single
// winner and connect again to read the reservation row.
constexpr int kStations = 8;

class LineReservationTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        const SetUpLock lock;
        PrepareStationDatabase(GetParam(), database_);
        // A fatal assertion or a skip inside PrepareStationDatabase returns only from that
        // function, so SetUp has to stop itself here.
        if (HasFatalFailure() || IsSkipped()) return;
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char folder[] = "/tmp/meid-reserve.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        Connect();
        for (const std::string& product : products_) ASSERT_EQ(SQL_CreateTable(product.c_str()), SQLLIB_OK);
        SQLDisConnect();
    }

    void TearDown() override
    {
        // The name stays empty if SetUp stopped before the folder was made.
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    void Connect()
    {
        ASSERT_EQ(SQLConnect(database_.server.c_str(), "REVEZA", database_.user.c_str(), database_.password.c_str()),
                  SQLLIB_OK);
    }

    // Starts a station of product with serial number sn reserving meid once its standard
    // input ends; its output goes to output.
    pid_t Spawn(int start, const std::string& product, const std::string& meid, const std::string& sn,
                const std::string& output)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, start, STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> args = {RESERVATION_WORKER, database_.server, "REVEZA", database_.user,
                                         database_.password, product,          meid,     sn};
        // The pointers lead into the strings of args, which must stay unchanged until posix_spawn
        // returns.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, RESERVATION_WORKER, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    StationDatabase database_;
    std::string folder_;
    // The process id keeps the tables of test runs on one machine at the same time apart.
    const std::vector<std::string> products_ = {"R" + std::to_string(getpid()) + "A",
                                                "R" + std::to_string(getpid()) + "B"};
};

TEST_P(LineReservationTest, StationsOfTwoProductsReservingOneMeidAtOnceOneWins)
{
    for (const char* meid : {"A1000000000001", "A1000000000002", "A1000000000003", "A1000000000004"}) {
        SCOPED_TRACE(meid);
        int start[2] = {};
        // Close-on-exec keeps the pipe's own descriptors out of the workers. A worker that
        // inherited the write end would hold it open, and standard input would never end for any
        // of them.
        ASSERT_EQ(pipe2(start, O_CLOEXEC), 0);
        std::vector<pid_t> stations;
        // Even numbers take the first product and odd ones the second, so four stations of each
        // compete.
        for (int i = 0; i < kStations; ++i)
            stations.push_back(Spawn(start[0], products_[i % 2], meid, "SN" + std::to_string(i),
                                     folder_ + "/station" + std::to_string(i)));
        close(start[0]);
        close(start[1]); // all of them start now
        for (pid_t pid : stations) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a station failed";
        }
        std::vector<int> winners;
        for (int i = 0; i < kStations; ++i) {
            std::ifstream in(folder_ + "/station" + std::to_string(i));
            // A missing or empty output leaves checked at 1, which is neither 0 (may write) nor -1
            // (refused), so that station is reported.
            int reserved = 1;
            int checked = 1;
            in >> reserved >> checked;
            EXPECT_EQ(reserved, SQLLIB_OK) << "station " << i << ": a reservation taken never fails its statement";
            if (checked == 0) winners.push_back(i);
            else EXPECT_EQ(checked, -1) << "station " << i;
        }
        // Fatal, because winners[0] is used below.
        ASSERT_EQ(winners.size(), 1u) << "stations allowed to write the MEID";

        Connect();
        MEIDBlockInfoRecord row{};
        int rows = 0;
        const std::string meid15 = std::string(meid) + static_cast<char>(CalMEIDChecksum(meid));
        // WHERE 1 = 0 drops the block rows, and the UNION ALL puts reservation rows in their
        // place. The eight columns are placed so that S_Project arrives in M_Project and S_SN in
        // M_StartMEID.
        const std::string condition = "WHERE 1 = 0 UNION ALL SELECT NULL, S_Project, S_SN, NULL, NULL, NULL, NULL, "
                                      "NULL FROM \"MEIDReserve\" WHERE S_MEID = " +
                                      TextLiteral(meid15);
        EXPECT_EQ(SQL_GetMEIDBlockInfoFromSQL(condition.c_str(), &row, 1, &rows), SQLLIB_OK);
        SQLDisConnect();
        ASSERT_EQ(rows, 1);
        // If station 3 wins, 3 % 2 = 1 selects the second product, and the serial number must be
        // SN3.
        EXPECT_EQ(std::string(row.M_Project), products_[static_cast<std::size_t>(winners[0]) % 2]);
        EXPECT_EQ(std::string(row.M_StartMEID), "SN" + std::to_string(winners[0]));
    }
}

std::string BackendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::kSqlite ? "SQLite" : "PostgreSQL";
}

INSTANTIATE_TEST_SUITE_P(Databases, LineReservationTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql),
                         BackendName);

} // namespace
