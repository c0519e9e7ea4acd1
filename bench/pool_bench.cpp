// The MEID pool's speed on SQLite and on PostgreSQL, as ratios measured in one run:
//   1. SQLGetMEID on a pool of 1,000,000 MEIDs of which the lowest 999,000 are produced,
//      against a pool of 10,000 (aim: at most twice the time), and against the same
//      1,000,000 rows without the pool index (aim: 100 times faster or more);
//   2. SQLAllocateMEID of a 100,000-MEID block, against inserting row by row with a
//      commit per row (aim: 50 times faster or more; the row-by-row form is timed on
//      its first 5,000 rows, per MEID); SQLAllocateMEID of 1,000,000 MEIDs against the
//      database's own bulk path filling the same table with as many rows of the same
//      shape (PostgreSQL: COPY from psql, and one INSERT ... SELECT generate_series;
//      SQLite: one INSERT ... SELECT transaction over a recursive series) (aim: within
//      1.3 times the faster);
//   3. claims per second and each claim's p50 and p99 of 1, 8, 32 and 64 station
//      processes on one pool larger than their claims, counted from the moment all are
//      connected, against the claim statement itself run as fast as the database allows
//      (pgbench on PostgreSQL; on SQLite as many claimers on libsqlite3 alone, started as
//      the stations are, each waiting for the file either by a short busy handler or on
//      the library's writers' flock, the faster counting) (aim: within 1.5
//      times; p99 at most 50 ms at 64 on PostgreSQL); claims per second of 8 with 99% of
//      the pool produced against a fresh pool (aim: at least half);
//   4. SQLCheckDuplicate with 1,000,000 production records against none (aim: at most
//      twice the time).
// The last line of each database says which aims are met and which not. Exits 0 when all
// are met, 3 when one is not, 1 when the run failed.
// Naming parts (pool, allocation, claims, duplicates) runs only those.
// The SQLite file lies in a temporary folder; PostgreSQL is the server named by
// MEID_TEST_POSTGRESQL (host:port, MEID_TEST_POSTGRESQL_USER, _PASSWORD), skipped without.
//
//   build/default/bench/pool_bench [pool] [allocation] [claims] [duplicates]
#include "pool_statements.h"
#include "sql_quoting.h"
#include "sql_tables.h"
#include "sqllib.h"

#include "bare_sqlite_claim.h"
#include "row_by_row_insert.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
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
    Dialect dialect;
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
    return QuotedTable(t.dialect, SqlTable::kPool, product);
}

// Each pool has a manufacturer code of its own: an MEID is one handset's across all pools.
std::string Prefix(const std::string& product)
{
    static const std::vector<std::string> products = {
        "Small", "Big",   "Alloc", "C1",    "C8",      "C32",   "C64",   "L1",      "L8", "L32", "L64", "Full", "Fresh",
        "Dup",   "NoDup", "Mill1", "Copy1", "Series1", "Mill2", "Copy2", "Series2", "Q1", "Q8",  "Q32", "Q64"};
    auto at = std::find(products.begin(), products.end(), product);
    char prefix[9] = {};
    std::snprintf(prefix, sizeof prefix, "A00002%02X", static_cast<unsigned>(at - products.begin()));
    return prefix;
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

// The PostgreSQL server of t as psql's options; its password goes by the environment,
// never on a command line.
std::string PsqlOptions(const Target& t)
{
    const std::string server = t.server.substr(std::strlen("postgresql:"));
    setenv("PGPASSWORD", t.password.c_str(), 1);
    return " -h " + server.substr(0, server.rfind(':')) + " -p " + server.substr(server.rfind(':') + 1) + " -U " +
           t.user + " " + t.database;
}

// Seconds of the database's own bulk path putting count free rows of product's prefix,
// of the shape SQLAllocateMEID writes, into its pool table: with copy, psql's COPY of a
// file made beforehand (PostgreSQL); otherwise one INSERT ... SELECT over a series of
// serials in one transaction. -1 on failure.
double BulkTime(const Target& t, const std::string& product, long count, bool copy, const std::string& folder)
{
    const std::string pool = Table(t, product);
    const std::string columns = " (M_Project, M_MEID, M_MEIDStat, M_AllocatedTime) ";
    const std::string time = "2026-01-01 00:00:00";
    if (copy) {
        const std::string file = folder + "/pool.csv";
        {
            std::ofstream out(file);
            char meid[32] = {};
            for (long i = 0; i < count; ++i) {
                std::snprintf(meid, sizeof meid, "%.8s%06X0", Prefix(product).c_str(),
                              static_cast<unsigned>(i & 0xFFFFFF));
                out << product << ',' << meid << ",0," << time << '\n';
            }
        }
        const std::string command = "psql -q -v ON_ERROR_STOP=1" + PsqlOptions(t) + " -c '\\copy " + Table(t, product) +
                                    columns + "FROM " + file + " WITH (FORMAT csv)' >/dev/null";
        auto start = Clock::now();
        if (std::system(command.c_str()) != 0) return -1;
        return Seconds(start);
    }
    const std::string n = std::to_string(count - 1);
    const std::string select =
        t.name == "PostgreSQL"
            ? "SELECT '" + product + "', '" + Prefix(product) + "' || lpad(upper(to_hex(i)), 6, '0') || '0', 0, '" +
                  time + "' FROM generate_series(0, " + n + ") AS i"
            : "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < " + n + ") SELECT '" + product +
                  "', printf('" + Prefix(product) + "%06X0', i), 0, '" + time + "' FROM s";
    auto start = Clock::now();
    if (!Run("BEGIN") || !Run("INSERT INTO " + pool + columns + select) || !Run("COMMIT")) return -1;
    return Seconds(start);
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
    return Run("DROP INDEX " + QuoteIdentifier(t.dialect, "FreeMEID_" + product));
}

// The value below which a share q of the sorted times lies.
double Quantile(const std::vector<double>& sorted, double q)
{
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * sorted.size()))];
}

// The rows of product's pool marked taken; -1 on failure.
int TakenRows(const std::string& product)
{
    MEIDBlockRecord record{};
    int rows = -1;
    const std::string taking = "WHERE " + PoolStatusIs(kPoolTaken);
    const int result = SQL_GetMEIDBlockFromSQL(product.c_str(), taking.c_str(), &record, 1, &rows);
    return result == 0 || rows == 0 ? rows : -1;
}

// Whether the pool of product holds exactly taken rows taken (none produced): each claim
// took a row of its own.
bool AllTaken(const std::string& product, int taken)
{
    const int rows = TakenRows(product);
    if (rows == taken) return true;
    std::fprintf(stderr, "%s: %d rows taken after %d claims\n", product.c_str(), rows, taken);
    return false;
}

struct Claims {
    double perSecond = -1;
    double p50 = 0; // seconds
    double p99 = 0;
};

// stations processes each taking count MEIDs of the pool of product, started together once
// all are connected; their claims per second from that moment and the p50 and p99 of
// their claims. The processes are stations (--claim) or bare claimers on SQLite
// (--bare-busy, --bare-flock: see BareWorker).
Claims ClaimsOf(const Target& t, const std::string& product, int stations, int count, const char* self,
                const std::string& folder, const std::string& claimer = "--claim")
{
    int ready[2];
    int go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return {};
    // A station holding the start's writing end would wait for ever.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, go[1]);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    std::vector<pid_t> pids;
    for (int i = 0; i < stations; ++i) {
        std::vector<std::string> args = {self,
                                         claimer,
                                         t.server,
                                         t.database,
                                         t.user,
                                         t.password,
                                         product,
                                         std::to_string(count),
                                         folder + "/times" + std::to_string(i),
                                         std::to_string(ready[1]),
                                         std::to_string(go[0])};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ) != 0) return {};
        pids.push_back(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    close(go[0]);
    char byte = 0;
    int connected = 0;
    while (connected < stations && read(ready[0], &byte, 1) == 1) ++connected;
    auto start = Clock::now();
    close(go[1]);
    bool ok = connected == stations;
    for (pid_t pid : pids) {
        int status = 0;
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    double elapsed = Seconds(start);
    close(ready[0]);
    if (!ok || !AllTaken(product, stations * count)) return {};
    std::vector<double> times;
    for (int i = 0; i < stations; ++i) {
        std::ifstream in(folder + "/times" + std::to_string(i));
        for (double v = 0; in >> v;) times.push_back(v);
    }
    if (times.empty()) return {};
    std::sort(times.begin(), times.end());
    return {static_cast<double>(times.size()) / elapsed, Quantile(times, 0.5), Quantile(times, 0.99)};
}

// A claimer of ClaimsOf, connected: tells it is ready, waits for the start and claims its
// count, each claim's time into times.
bool TimedClaims(char** argv, std::vector<double>& times, const std::function<bool()>& claim)
{
    const int count = std::atoi(argv[7]);
    const int ready = std::atoi(argv[9]);
    const int go = std::atoi(argv[10]);
    char byte = 1;
    if (write(ready, &byte, 1) != 1) return false;
    close(ready);
    while (read(go, &byte, 1) > 0) {
    }
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        if (!claim()) return false;
        times.push_back(Seconds(start));
    }
    return true;
}

int WriteTimes(const char* file, const std::vector<double>& times)
{
    std::ofstream out(file);
    for (double v : times) out << v << '\n';
    return out ? 0 : 1;
}

// One station of ClaimsOf.
int ClaimWorker(char** argv)
{
    if (SQLConnect(argv[2], argv[3], argv[4], argv[5]) != SQLLIB_OK) return 1;
    std::vector<double> times;
    char meid[16];
    const bool claimed = TimedClaims(argv, times, [&] { return SQLGetMEID(meid, argv[6]) == SQLLIB_OK; });
    SQLDisConnect();
    return claimed ? WriteTimes(argv[8], times) : 1;
}

// One bare claimer of ClaimsOf on SQLite: the claim statement on libsqlite3 alone.
int BareWorker(char** argv, BareWaiting waiting)
{
    std::vector<double> times;
    {
        BareSqliteClaimer claimer(std::string(argv[2]).substr(std::strlen("sqlite:")), argv[6], waiting);
        if (!claimer.Ready() || !TimedClaims(argv, times, [&] { return claimer.Claim(); })) return 1;
    }
    return WriteTimes(argv[8], times);
}

struct BareClaims {
    double perSecond = -1;
    double p99 = -1; // seconds
    std::string how; // pgbench, or the faster waiting on SQLite
};

// Claims per second and p99 of the claim statement run as fast as the database allows:
// by pgbench with clients clients (its p99 from its log), or on SQLite by as many bare
// claimers on libsqlite3, started together once all are connected, once waiting for the
// file with a short busy handler (on product's pool) and once queued on the writers' flock
// (on queuedProduct's), the faster counting.
BareClaims BareClaimsOf(const Target& t, const std::string& product, const std::string& queuedProduct, int clients,
                        int count, const char* self, const std::string& folder)
{
    if (t.name == "PostgreSQL") {
        // The library's own claim statement, its product marker given as a quoted text:
        // pgbench's prepared mode prepares it once per connection, as the library does.
        std::string claim = ClaimLowestFreeStatement(Dialect::kPostgresql, product);
        std::string quoted = "'";
        for (char c : product) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        claim.replace(claim.find('?'), 1, quoted + "'");
        const std::string script = folder + "/claim.sql";
        std::ofstream(script) << claim << ";\n";
        const std::string log = folder + "/pgbench-log";
        std::filesystem::create_directories(log);
        const std::string command = "cd " + log + " && pgbench -n -M prepared -l -c " + std::to_string(clients) +
                                    " -j " + std::to_string(clients) + " -t " + std::to_string(count) + " -f " +
                                    script + PsqlOptions(t) + " 2>/dev/null";
        FILE* out = popen(command.c_str(), "r");
        if (out == nullptr) return {};
        std::string text;
        for (char buffer[512]; std::fgets(buffer, sizeof buffer, out) != nullptr;) text += buffer;
        // pgbench ends non-zero when a client failed. A transaction that met only rows others
        // were marking took none (where the library's claim runs again): the claims per
        // second are the rows taken, not the transactions.
        const bool ran = pclose(out) == 0;
        const int taken = TakenRows(product);
        if (!ran || taken <= 0 || taken > clients * count) return {};
        // "tps = 1234.5 (without initial connection time)"
        const std::size_t at = text.find("tps = ");
        BareClaims bare;
        bare.how = "pgbench, " + std::to_string(taken) + " rows taken";
        bare.perSecond =
            at == std::string::npos ? -1 : std::strtod(text.c_str() + at + 6, nullptr) * taken / (clients * count);
        // Each log line: client, transaction, latency in microseconds, ...
        std::vector<double> times;
        for (const auto& entry : std::filesystem::directory_iterator(log)) {
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) {
                std::istringstream fields(line);
                long client = 0;
                long transaction = 0;
                double micros = 0;
                if (fields >> client >> transaction >> micros) times.push_back(micros * 1e-6);
            }
        }
        std::filesystem::remove_all(log);
        if (!times.empty()) {
            std::sort(times.begin(), times.end());
            bare.p99 = Quantile(times, 0.99);
        }
        return bare;
    }
    // Each waiting on a pool of its own; the faster is the limit.
    const Claims busy = ClaimsOf(t, product, clients, count, self, folder, "--bare-busy");
    const Claims queued = ClaimsOf(t, queuedProduct, clients, count, self, folder, "--bare-flock");
    if (busy.perSecond <= 0 || queued.perSecond <= 0) return {};
    auto other = [](const Claims& c) { return " (other: " + std::to_string(std::lround(c.perSecond)) + "/s)"; };
    if (busy.perSecond >= queued.perSecond) return {busy.perSecond, busy.p99, "busy handler" + other(queued)};
    return {queued.perSecond, queued.p99, "writers' flock" + other(busy)};
}

// Seconds per SQLCheckDuplicate of an MEID recorded nowhere, over count calls.
double CheckTime(const std::string& product, int count)
{
    auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        char meid[16] = {};
        std::snprintf(meid, sizeof meid, "B%013X", i);
        char serial[20] = "NEWSERIAL";
        if (SQLCheckDuplicate(meid, serial, product.c_str()) != 0) return -1;
    }
    return Seconds(start) / count;
}

// records production records of product in one statement.
bool AddRecords(const Target& t, const std::string& product, long records)
{
    const std::string table = QuotedTable(t.dialect, SqlTable::kProduction, product);
    const std::string n = std::to_string(records);
    if (t.name == "PostgreSQL")
        return Run("INSERT INTO " + table +
                   " (M_SN, M_IMEIMEID) SELECT 'SN' || i, 'C' || lpad(to_hex(i), 13, '0') || "
                   "'0' FROM generate_series(1, " +
                   n + ") AS i") &&
               Run("VACUUM ANALYZE " + table);
    return Run("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + n + ") INSERT INTO " +
               table + " (M_SN, M_IMEIMEID) SELECT 'SN' || i, printf('C%013X0', i) FROM s");
}

void Report(const char* what, double value, const char* unit)
{
    std::printf("  %-66s %12.3f %s\n", what, value, unit);
    std::fflush(stdout);
}

using Aim = std::function<void(const std::string& what, bool met, const std::string& measured)>;

std::string Ratio(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", value);
    return text;
}

// 1: a claim's time on a big, mostly produced pool, against a small one and against the
// big one without its index.
bool BenchPool(const Target& t, const Aim& aim)
{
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
    if (small <= 0 || big <= 0 || unindexed <= 0) return false;
    Report("ratio 1,000,000 / 10,000 (aim: at most 2)", big / small, "");
    Report("ratio without the index / with it (aim: 100 or more)", unindexed / big, "");
    aim("claim on 1,000,000 within 2x of 10,000", big / small <= 2, Ratio(big / small));
    aim("pool index at least 100x faster than none", unindexed / big >= 100, Ratio(unindexed / big));
    return true;
}

// 2: blocks of 100,000 and of 1,000,000, against row by row and the bulk paths.
bool BenchAllocation(const Target& t, const std::string& folder, const Aim& aim)
{
    // Each timed path starts after a vacuum (so that no autovacuum of the tables just filled
    // runs beside it) and a checkpoint on PostgreSQL.
    auto settled = [&] { return t.name != "PostgreSQL" || (Run("VACUUM ANALYZE") && Run("CHECKPOINT")); };
    if (SQL_CreateTable("Alloc") != SQLLIB_OK || SQL_CreateTable("Rows") != SQLLIB_OK || !settled()) return false;
    auto start = Clock::now();
    if (!Allocate("Alloc", 0, 99999)) return false;
    double batched = Seconds(start);
    if (!settled()) return false;
    double rowByRow = RowByRowTime("Rows", 0, 5000);
    Report("SQLAllocateMEID, block of 100,000", batched, "s");
    Report("row by row, one commit per row (per 100,000, from 5,000)", rowByRow * 100000, "s");
    if (rowByRow <= 0) return false;
    Report("ratio row by row / SQLAllocateMEID (aim: 50 or more)", rowByRow * 100000 / batched, "");
    aim("block of 100,000 at least 50x faster than row by row", rowByRow * 100000 / batched >= 50,
        Ratio(rowByRow * 100000 / batched));
    // Each path of a million runs twice, in turn and the second time in the other order, and
    // counts its better run, settled as above. A disk's or a server's hiccup, or the warming
    // of a fresh server, would otherwise decide the ratio.
    double million = -1;
    double series = -1;
    double copied = -1;
    auto better = [](double& best, double run) {
        if (run > 0 && (best <= 0 || run < best)) best = run;
        return run > 0;
    };
    for (const std::string round : {"1", "2"}) {
        const std::string mill = "Mill" + round;
        const std::string bulk = "Series" + round;
        const std::string copy = "Copy" + round;
        if (SQL_CreateTable(mill.c_str()) != SQLLIB_OK || SQL_CreateTable(bulk.c_str()) != SQLLIB_OK ||
            SQL_CreateTable(copy.c_str()) != SQLLIB_OK)
            return false;
        std::vector<std::function<bool()>> paths = {
            [&] {
                if (!settled()) return false;
                const auto from = Clock::now();
                return Allocate(mill, 0, 999999) && better(million, Seconds(from));
            },
            [&] { return settled() && better(series, BulkTime(t, bulk, 1000000, false, folder)); },
        };
        if (t.name == "PostgreSQL")
            paths.push_back([&] { return settled() && better(copied, BulkTime(t, copy, 1000000, true, folder)); });
        if (round == "2") std::reverse(paths.begin(), paths.end());
        for (const auto& path : paths)
            if (!path()) return false;
    }
    double limit = series;
    Report("SQLAllocateMEID, block of 1,000,000 (better of two)", million, "s");
    Report("one INSERT ... SELECT of a series, 1,000,000 rows (better of two)", series, "s");
    if (copied > 0) {
        Report("COPY from psql, 1,000,000 rows (better of two)", copied, "s");
        limit = std::min(limit, copied);
    }
    if (limit <= 0) return false;
    Report("ratio SQLAllocateMEID / the faster bulk path (aim: at most 1.3)", million / limit, "");
    // How far the database's own bulk path is ahead of row by row: what any block
    // allocation could reach against row by row on this database and disk.
    Report("ratio row by row / the faster bulk path (per 1,000,000)", rowByRow * 1000000 / limit, "");
    aim("allocation of 1,000,000 within 1.3x of the bulk path", million / limit <= 1.3, Ratio(million / limit));
    return true;
}

// 3: claims of 1 to 64 stations against the bare statement, and on a pool 99% produced.
bool BenchClaims(const Target& t, const char* self, const std::string& folder, const Aim& aim)
{
    // The pools' fill is vacuumed and written out first, so that no claim waits behind it
    // or behind the autovacuum it would start.
    if (t.name == "PostgreSQL" && (!Run("VACUUM ANALYZE") || !Run("CHECKPOINT"))) return false;
    std::printf("  %-10s %12s %10s %10s %14s %12s %8s  %s\n", "stations", "claims/s", "p50 ms", "p99 ms",
                "bare claims/s", "bare p99 ms", "ratio", "bare by");
    bool within = true;
    double worst = 0;
    double p99At64 = 0;
    constexpr int kClaims = 2560;
    for (int stations : {1, 8, 32, 64}) {
        const std::string claimers = "C" + std::to_string(stations);
        const std::string bare = "L" + std::to_string(stations);
        const std::string queued = "Q" + std::to_string(stations);
        const int each = kClaims / stations;
        for (const std::string& product : {claimers, bare, queued})
            if ((product != queued || t.name != "PostgreSQL") &&
                (SQL_CreateTable(product.c_str()) != SQLLIB_OK || !Allocate(product, 0, 2 * kClaims)))
                return false;
        Claims c = ClaimsOf(t, claimers, stations, each, self, folder);
        const BareClaims b = BareClaimsOf(t, bare, queued, stations, each, self, folder);
        const double limit = b.perSecond;
        if (c.perSecond <= 0 || limit <= 0) return false;
        char bareP99[32] = "-";
        if (b.p99 >= 0) std::snprintf(bareP99, sizeof bareP99, "%.2f", b.p99 * 1e3);
        std::printf("  %-10d %12.0f %10.2f %10.2f %14.0f %12s %8.2f  %s\n", stations, c.perSecond, c.p50 * 1e3,
                    c.p99 * 1e3, limit, bareP99, limit / c.perSecond, b.how.c_str());
        std::fflush(stdout);
        within = within && limit / c.perSecond <= 1.5;
        worst = std::max(worst, limit / c.perSecond);
        if (stations == 64) p99At64 = c.p99;
    }
    aim("claims within 1.5x of the bare statement (" +
            std::string(t.name == "PostgreSQL" ? "pgbench" : "on libsqlite3") + ") at every count",
        within, "worst " + Ratio(worst));
    if (t.name == "PostgreSQL") {
        char measured[32];
        std::snprintf(measured, sizeof measured, "%.1f ms", p99At64 * 1e3);
        aim("p99 at most 50 ms at 64 stations", p99At64 <= 0.05, measured);
    }
    if (!MakePool(t, "Full", 100000, 1000) || SQL_CreateTable("Fresh") != SQLLIB_OK || !Allocate("Fresh", 0, 99999))
        return false;
    Claims full = ClaimsOf(t, "Full", 8, 100, self, folder);
    Claims fresh = ClaimsOf(t, "Fresh", 8, 100, self, folder);
    if (full.perSecond <= 0 || fresh.perSecond <= 0) return false;
    Report("claims per second, 8 stations, 99% of the pool produced", full.perSecond, "/s");
    Report("claims per second, 8 stations, fresh pool", fresh.perSecond, "/s");
    Report("ratio 99% produced / fresh (aim: at least 0.5)", full.perSecond / fresh.perSecond, "");
    aim("99% produced pool at least half of a fresh one", full.perSecond / fresh.perSecond >= 0.5,
        Ratio(full.perSecond / fresh.perSecond));
    return true;
}

// 4: the duplicate check with a million production records and with none.
bool BenchDuplicates(const Target& t, const Aim& aim)
{
    if (SQL_CreateTable("Dup") != SQLLIB_OK || SQL_CreateTable("NoDup") != SQLLIB_OK || !AddRecords(t, "Dup", 1000000))
        return false;
    double none = CheckTime("NoDup", 500);
    double million = CheckTime("Dup", 500);
    if (none <= 0 || million <= 0) return false;
    Report("SQLCheckDuplicate, no records", none * 1e3, "ms");
    Report("SQLCheckDuplicate, 1,000,000 records", million * 1e3, "ms");
    Report("ratio 1,000,000 / none (aim: at most 2)", million / none, "");
    aim("duplicate check at 1,000,000 within 2x of none", million / none <= 2, Ratio(million / none));
    return true;
}

// The parts of the run: all of them, or those named on the command line.
struct Parts {
    bool pool = true;
    bool allocation = true;
    bool claims = true;
    bool duplicates = true;
};

// How a database's run ended; main's exit status.
enum Outcome { kAllMet = 0, kFailed = 1, kNotMet = 3 };

Outcome Bench(const Target& t, const Parts& parts, const char* self, const std::string& folder)
{
    std::printf("%s\n", t.name.c_str());
    if (!Connect(t)) return kFailed;
    std::fflush(stdout);
    std::vector<std::string> aims;
    bool allMet = true;
    const Aim aim = [&](const std::string& what, bool met, const std::string& measured) {
        aims.push_back(what + (met ? ": met" : ": NOT met") + " (" + measured + ")");
        allMet = allMet && met;
    };
    if (parts.pool && !BenchPool(t, aim)) return kFailed;
    if (parts.allocation && !BenchAllocation(t, folder, aim)) return kFailed;
    SQLDisConnect();
    if (!Connect(t)) return kFailed;
    if (parts.claims && !BenchClaims(t, self, folder, aim)) return kFailed;
    if (parts.duplicates && !BenchDuplicates(t, aim)) return kFailed;
    SQLDisConnect();
    std::string line;
    for (const std::string& a : aims) line += (line.empty() ? "" : "; ") + a;
    std::printf("  %s: %s\n", t.name.c_str(), line.empty() ? "no aims in the parts run" : line.c_str());
    std::fflush(stdout);
    return allMet ? kAllMet : kNotMet;
}

// The outcome of two runs: a failure first, then an aim not met.
Outcome Worse(Outcome a, Outcome b)
{
    if (a == kFailed || b == kFailed) return kFailed;
    return a == kNotMet || b == kNotMet ? kNotMet : kAllMet;
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 11 && std::strcmp(argv[1], "--claim") == 0) return ClaimWorker(argv);
    if (argc == 11 && std::strcmp(argv[1], "--bare-busy") == 0) return BareWorker(argv, BareWaiting::kBusyHandler);
    if (argc == 11 && std::strcmp(argv[1], "--bare-flock") == 0) return BareWorker(argv, BareWaiting::kWriterLock);
    Parts parts;
    if (argc > 1) parts = {false, false, false, false};
    for (int i = 1; i < argc; ++i) {
        const std::string part = argv[i];
        if (part == "pool") parts.pool = true;
        else if (part == "allocation") parts.allocation = true;
        else if (part == "claims") parts.claims = true;
        else if (part == "duplicates") parts.duplicates = true;
        else {
            std::fprintf(stderr, "usage: pool_bench [pool] [allocation] [claims] [duplicates]\n");
            return 2;
        }
    }
    std::string self = std::filesystem::canonical("/proc/self/exe").string();
    char pattern[] = "/tmp/meid-pool-bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    std::string folder = pattern;
    Outcome outcome =
        Bench({"SQLite", "sqlite:" + folder + "/pool.db", "", "", "", Dialect::kSqlite}, parts, self.c_str(), folder);

    std::string server = Env("MEID_TEST_POSTGRESQL");
    if (server.empty()) {
        std::printf("PostgreSQL: skipped (no MEID_TEST_POSTGRESQL server)\n");
        std::filesystem::remove_all(folder);
        return outcome;
    }
    Target pg{"PostgreSQL",
              "postgresql:" + server,
              "postgres",
              Env("MEID_TEST_POSTGRESQL_USER"),
              Env("MEID_TEST_POSTGRESQL_PASSWORD"),
              Dialect::kPostgresql};
    std::string database = "meid_pool_bench_" + std::to_string(getpid());
    if (!Connect(pg) || !Run("CREATE DATABASE " + database)) return 1;
    SQLDisConnect();
    Target bench = pg;
    bench.database = database;
    outcome = Worse(Bench(bench, parts, self.c_str(), folder), outcome);
    if (Connect(pg)) {
        Run("DROP DATABASE " + database + " WITH (FORCE)");
        SQLDisConnect();
    }
    std::filesystem::remove_all(folder);
    return outcome;
}
