// The MEID pool's speed on SQLite and on PostgreSQL, as ratios measured in one run:
//   1. SQLGetMEID on a pool of 1,000,000 MEIDs of which the lowest 999,000 are produced,
//      against a pool of 10,000 (target: at most twice the time), and against the same
//      1,000,000 rows without the pool index (aim: 100 times faster or more);
//   2. SQLAllocateMEID of a 100,000-MEID block, against inserting row by row with a
//      commit per row (aim: 50 times faster or more; the row-by-row form is timed on
//      its first 5,000 rows, per MEID);
//   3. claims per second of 8 station processes taking from one pool.
// The SQLite file lies in a temporary folder; PostgreSQL is the server named by
// MEID_TEST_POSTGRESQL (host:port, MEID_TEST_POSTGRESQL_USER, _PASSWORD), skipped without.
//
//   build/default/bench/pool_bench
#include "sqllib.h"

#include "row_by_row_insert.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Target {
    std::string name;
    std::string server;
    std::string database;
    std::string user;
    std::string password;
    std::string quote; // the identifier quote of the database
};

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

bool Connect(const Target& t)
{
    return SQLConnect(t.server.c_str(), t.database.c_str(), t.user.c_str(), t.password.c_str()) == SQLLIB_OK;
}

bool Run(const std::string& statement)
{
    if (SQL_RunSQLInstance(statement.c_str()) == SQLLIB_OK) return true;
    std::fprintf(stderr, "failed: %s\n", statement.c_str());
    return false;
}

std::string Table(const Target& t, const std::string& product)
{
    return t.quote + "MEIDBlock_" + product + t.quote;
}

// Each pool has a manufacturer code of its own: an MEID is one handset's across all pools.
std::string Prefix(const std::string& product)
{
    static const std::map<std::string, std::string> prefixes = {
        {"Small", "A0000002"}, {"Big", "A0000003"}, {"Alloc", "A0000004"}, {"Claims", "A0000005"}};
    return prefixes.at(product);
}

bool Allocate(const std::string& product, long first, long last)
{
    char start[16] = {};
    char end[16] = {};
    std::snprintf(start, sizeof start, "%s%06lX", Prefix(product).c_str(), first);
    std::snprintf(end, sizeof end, "%s%06lX", Prefix(product).c_str(), last);
    return SQLAllocateMEID(start, end, product.c_str(), "BENCH") == SQLLIB_OK;
}

// A pool of size MEIDs, all produced but the top free ones.
bool MakePool(const Target& t, const std::string& product, long size, long free)
{
    if (SQL_CreateTable(product.c_str()) != SQLLIB_OK || !Allocate(product, 0, size - 1)) return false;
    char last[16] = {};
    std::snprintf(last, sizeof last, "%s%06lX", Prefix(product).c_str(), size - free);
    if (!Run("UPDATE " + Table(t, product) + " SET M_MEIDStat = 2 WHERE M_MEID < '" + last + "'")) return false;
    return t.name != "PostgreSQL" || Run("VACUUM ANALYZE " + Table(t, product));
}

// Seconds per SQLGetMEID over count calls.
double TakeTime(const std::string& product, int count)
{
    char meid[16];
    auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        if (SQLGetMEID(meid, product.c_str()) != SQLLIB_OK) return -1;
    return Seconds(start) / count;
}

bool DropPoolIndex(const Target& t, const std::string& product)
{
    if (t.name == "PostgreSQL")
        return Run("DO $$ DECLARE r record; BEGIN FOR r IN SELECT indexname FROM pg_indexes WHERE tablename = "
                   "'MEIDBlock_" +
                   product +
                   "' AND indexdef LIKE '%m_meidstat%' LOOP EXECUTE 'DROP INDEX ' || "
                   "quote_ident(r.indexname); END LOOP; END $$");
    return Run("DROP INDEX " + t.quote + "FreeMEID_" + product + t.quote);
}

// Claims per second of stations processes taking every MEID of a pool of size.
double ClaimsPerSecond(const Target& t, const std::string& product, int stations, long size, const char* self)
{
    if (SQL_CreateTable(product.c_str()) != SQLLIB_OK || !Allocate(product, 0, size - 1)) return -1;
    std::vector<pid_t> pids;
    auto start = Clock::now();
    for (int i = 0; i < stations; ++i) {
        std::vector<std::string> args = {self, "--claim", t.server, t.database, t.user, t.password, product};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) != 0) return -1;
        pids.push_back(pid);
    }
    bool ok = true;
    for (pid_t pid : pids) {
        int status = 0;
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    double elapsed = Seconds(start);
    return ok ? static_cast<double>(size) / elapsed : -1;
}

int ClaimUntilEmpty(char** argv)
{
    if (SQLConnect(argv[2], argv[3], argv[4], argv[5]) != SQLLIB_OK) return 1;
    char meid[16];
    int result = 0;
    while ((result = SQLGetMEID(meid, argv[6])) == SQLLIB_OK) {
    }
    SQLDisConnect();
    return result == SQLLIB_NOT_ERROR ? 0 : 1;
}

void Report(const char* what, double value, const char* unit)
{
    std::printf("  %-58s %12.3f %s\n", what, value, unit);
}

bool Bench(const Target& t, const char* self)
{
    std::printf("%s\n", t.name.c_str());
    if (!Connect(t)) return false;
    std::fflush(stdout);
    auto start = Clock::now();
    if (!MakePool(t, "Small", 10000, 1000) || !MakePool(t, "Big", 1000000, 1000)) return false;
    Report("filling the pools (1,010,000 MEIDs)", Seconds(start), "s");
    double small = TakeTime("Small", 200);
    double big = TakeTime("Big", 200);
    if (!DropPoolIndex(t, "Big")) return false;
    double unindexed = TakeTime("Big", 5);
    Report("SQLGetMEID, pool of 10,000", small * 1e3, "ms");
    Report("SQLGetMEID, pool of 1,000,000 (999,000 produced)", big * 1e3, "ms");
    Report("SQLGetMEID, pool of 1,000,000 without the pool index", unindexed * 1e3, "ms");
    Report("ratio 1,000,000 / 10,000 (target: at most 2)", big / small, "");
    Report("ratio without the index / with it (aim: 100 or more)", unindexed / big, "");

    if (SQL_CreateTable("Alloc") != SQLLIB_OK || SQL_CreateTable("Rows") != SQLLIB_OK) return false;
    start = Clock::now();
    if (!Allocate("Alloc", 0, 99999)) return false;
    double batched = Seconds(start);
    double rowByRow = RowByRowTime("Rows", 0, 5000);
    Report("SQLAllocateMEID, block of 100,000", batched, "s");
    Report("row by row, one commit per row (per 100,000, from 5,000)", rowByRow * 100000, "s");
    Report("ratio row by row / SQLAllocateMEID (aim: 50 or more)", rowByRow * 100000 / batched, "");
    SQLDisConnect();

    if (!Connect(t)) return false;
    double claims = ClaimsPerSecond(t, "Claims", 8, 4000, self);
    Report("claims per second, 8 station processes on one pool", claims, "/s");
    SQLDisConnect();
    std::fflush(stdout);
    return claims > 0;
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 7 && std::strcmp(argv[1], "--claim") == 0) return ClaimUntilEmpty(argv);
    std::string self = std::filesystem::canonical("/proc/self/exe").string();
    char pattern[] = "/tmp/meid-pool-bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    std::string folder = pattern;
    bool ok = Bench({"SQLite", "sqlite:" + folder + "/pool.db", "", "", "", "\""}, self.c_str());
    std::filesystem::remove_all(folder);

    std::string server = Env("MEID_TEST_POSTGRESQL");
    if (server.empty()) {
        std::printf("PostgreSQL: skipped (no MEID_TEST_POSTGRESQL server)\n");
        return ok ? 0 : 1;
    }
    Target pg{"PostgreSQL",
              "postgresql:" + server,
              "postgres",
              Env("MEID_TEST_POSTGRESQL_USER"),
              Env("MEID_TEST_POSTGRESQL_PASSWORD"),
              "\""};
    std::string database = "meid_pool_bench_" + std::to_string(getpid());
    if (!Connect(pg) || !Run("CREATE DATABASE " + database)) return 1;
    SQLDisConnect();
    Target bench = pg;
    bench.database = database;
    ok = Bench(bench, self.c_str()) && ok;
    if (Connect(pg)) {
        Run("DROP DATABASE " + database + " WITH (FORCE)");
        SQLDisConnect();
    }
    return ok ? 0 : 1;
}
