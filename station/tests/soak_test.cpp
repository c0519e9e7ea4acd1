// A line of stations on one MEID pool: N real station programs, each on a station folder of
// its own with its own simulated handset and supply, allocate MEIDs from one product's pool
// (a PostgreSQL database, or one SQLite file that all of them open) for M cycles each, all
// stations starting each cycle at the same moment from the menu as the operator does.
// Afterwards no MEID is in two handsets or two production records, every produced MEID is
// in exactly one handset and marked produced in the pool (the rest still free), and each
// station's result files and counters agree with the production records. The line runs
// again on a pool that holds its block twice, the second time in lower case as an older
// allocation left it: no MEID reaches two handsets through its two rows. And stations of two
// products, each product's pool its own block, run on one database at once: each checks
// every product's records and reservations, none refuses the other's handsets, and each
// pool is taken lowest-first.
#include "station_line.h"

#include "station_database.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kStations = 3;
constexpr int kCycles = 4;
constexpr int kPoolSize = kStations * kCycles + 4; // a few more MEIDs than the line takes

std::string Lines(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts) joined += text + "\n";
    return joined;
}

class LineSoakTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        const SetUpLock lock;
        PrepareStationDatabase(GetParam(), database_);
        if (HasFatalFailure() || IsSkipped()) return;
        login_ = {database_.server, database_.user, database_.password};
        product_ = "S" + std::to_string(getpid()) + (GetParam() == Backend::kSqlite ? "L" : "P");
    }

    // Runs the line's cycles, its stations taking turns among the products, each product's
    // pool of its own manufacturer code; the line's problems afterwards.
    void RunLine(bool lowerCaseTwin, const std::vector<std::string>& products);

    StationDatabase database_;
    LineDatabase login_;
    std::string product_;
};

TEST_P(LineSoakTest, StationsOnOnePoolNeverShareAnMeid)
{
    RunLine(false, {product_});
}

TEST_P(LineSoakTest, StationsOnAPoolWithALowerCaseTwinOfItsBlockNeverShareAnMeid)
{
    RunLine(true, {product_});
}

// Two products' stations side by side, each on a pool of its own: the line-wide checks of
// every cycle (the other product's records and reservations) refuse none of the other's
// handsets, and each pool is taken lowest-first. Two products reaching for one MEID are
// the reservation test's (line_reservation_test.cpp).
TEST_P(LineSoakTest, StationsOfTwoProductsOnOneDatabaseEachTakeTheirOwnPool)
{
    RunLine(false, {product_, product_ + "B"});
}

void LineSoakTest::RunLine(bool lowerCaseTwin, const std::vector<std::string>& products)
{
    const char* prefixes[] = {"A0000000", "B0000000"};
    for (std::size_t p = 0; p < products.size(); ++p)
        ASSERT_EQ(MakeLinePool(login_, products[p], kPoolSize, lowerCaseTwin, prefixes[p]), "");
    std::vector<std::unique_ptr<LineStation>> line;
    const int stations = kStations * static_cast<int>(products.size());
    for (int s = 0; s < stations; ++s)
        line.push_back(
            std::make_unique<LineStation>(products[static_cast<std::size_t>(s) % products.size()], login_, s));
    for (auto& station : line) ASSERT_EQ(station->Start({kTestWaitClock}), "");

    // Every station starts each cycle at the same moment, as one operator's round of the line.
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        for (auto& station : line) station->BeginCycle(cycle, std::chrono::milliseconds(0));
        std::vector<bool> ended(line.size(), false);
        for (std::size_t left = line.size(); left > 0;) {
            for (std::size_t s = 0; s < line.size(); ++s) {
                if (ended[s]) continue;
                LineCycle seen;
                std::string why;
                if (!line[s]->PollCycle(seen, why)) continue;
                ASSERT_EQ(why, "") << "station " << s << " cycle " << cycle;
                EXPECT_TRUE(seen.passed) << "station " << s << " cycle " << cycle;
                EXPECT_TRUE(seen.meid.has_value()) << "station " << s << " cycle " << cycle;
                ended[s] = true;
                --left;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Stopped, not killed: a station's last cycle ends with its bookkeeping (the cycle's rows
    // sent and the list of unsent cycles emptied) after the counters the loop above watches.
    for (auto& station : line) station->Stop();

    for (std::size_t p = 0; p < products.size(); ++p) {
        SCOPED_TRACE(products[p]);
        std::vector<std::unique_ptr<LineStation>> own;
        for (std::size_t s = p; s < line.size(); s += products.size()) own.push_back(std::move(line[s]));
        LineRecords records;
        ASSERT_EQ(ReadLineRecords(login_, products[p], records), "");
        const std::vector<std::string> problems = LineProblems(own, records, kCycles, kPoolSize);
        EXPECT_TRUE(problems.empty()) << Lines(problems);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, LineSoakTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql),
                         [](const ::testing::TestParamInfo<Backend>& tested) {
                             return tested.param == Backend::kSqlite ? "Sqlite" : "Postgresql";
                         });

} // namespace
