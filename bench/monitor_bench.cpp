// The line monitor's page on a production database of 1,000,000 cycles (eight stations over
// 60 days, today a whole day's 16,667 whatever the hour, one cycle in 33 failed and tested
// again, two measurements each, a pool of 1,100,000 MEIDs): the time the running monitor takes to answer the page over
// HTTP (median and p90 of 31 requests after 3 to warm up; aim: at most 200 ms and 500 ms), and the time of the same
// page's queries run alone in this process, as a ratio. On SQLite (a file in a temporary folder) and on the PostgreSQL
// server named by MEID_TEST_POSTGRESQL (host:port, MEID_TEST_POSTGRESQL_USER, _PASSWORD), skipped without; each closes
// with a line saying whether the aim is met.
//   cmake --build --preset default --target monitor_bench meid-line-monitor
//   build/default/bench/monitor_bench
#include "cycle_statements.h"
#include "monitor_database.h"
#include "sqllib.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kCycles = 1000000;
constexpr long kPool = 1100000;
constexpr const char* kProduct = "LINE";
constexpr int kWarmUp = 3;
constexpr int kRuns = 31;

struct Target {
    std::string name;
    Dialect dialect;
    MonitorLogin login;
};

double Milliseconds(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

bool Run(const std::string& statement)
{
    if (SQL_RunSQLInstance(statement.c_str()) == SQLLIB_OK) return true;
    std::fprintf(stderr, "failed: %.300s\n", statement.c_str());
    return false;
}

// The numbers 0 to count - 1 as column i of a FROM clause's source.
std::string Series(Dialect dialect, long count)
{
    if (dialect == Dialect::kPostgresql)
        return "generate_series(CAST(0 AS bigint), " + std::to_string(count - 1) + ") AS s(i)";
    return "(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count - 1) +
           ") SELECT i FROM n) s";
}

// The end of cycle i, so that today always holds a whole day's cycles whatever the hour (the
// last 16,667, spread from midnight to now, the last one now) and the rest lie 5.184 s apart
// over the 59 days before (a line of eight stations at about 41 s a cycle).
std::string EndOf(Dialect dialect, const std::string& i)
{
    constexpr long kToday = kCycles / 60;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const long sinceMidnight = std::max(1L, local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec);
    const std::string first = std::to_string(kCycles - kToday);
    const std::string back = "(CASE WHEN " + i + " >= " + first + " THEN (" + std::to_string(kCycles - 1) + " - " + i +
                             ") * " + std::to_string(sinceMidnight) + " / " + std::to_string(kToday) + " ELSE " +
                             std::to_string(sinceMidnight) + " + (" + first + " - " + i + ") * 5184 / 1000 END)";
    if (dialect == Dialect::kPostgresql)
        return "CAST(LOCALTIMESTAMP(0) - " + back + " * INTERVAL '1 second' AS timestamp(0))";
    return "datetime('now', 'localtime', '-' || " + back + " || ' seconds')";
}

bool Fill(const Target& t)
{
    const auto started = Clock::now();
    if (SQL_CreateTable(kProduct) != SQLLIB_OK) return false;
    for (const std::string& statement : CycleTableStatements(t.dialect, kProduct))
        if (!Run(statement)) return false;
    const std::string cycles = QuotedTable(t.dialect, SqlTable::kCycles, kProduct);
    const std::string text = t.dialect == Dialect::kPostgresql ? "CAST(i AS varchar)" : "CAST(i AS text)";
    // Each failed cycle's handset is tested again by the next cycle of its station.
    const std::string sn = "'SN' || CAST(CASE WHEN i % 33 = 8 THEN i - 8 ELSE i END AS varchar(12))";
    const bool ok =
        Run("INSERT INTO " + QuotedTable(t.dialect, SqlTable::kPool, kProduct) +
            " (M_Project, M_MO, M_MEID, M_MEIDStat) SELECT 'LINE', 'WO1', 'A' || " + text + ", CASE WHEN i < " +
            std::to_string(kCycles) + " THEN 2 ELSE 0 END FROM " + Series(t.dialect, kPool)) &&
        Run("INSERT INTO " + cycles +
            " (C_ID, C_SN, C_MEID, C_Project, C_Station, C_Line, C_Workstation, C_Start, C_End, C_StartMs, C_Result, "
            "C_FailStep, C_ErrCode, C_Version) SELECT 'C' || " +
            text + ", " + sn + ", CASE WHEN i % 33 = 0 THEN '' ELSE 'A' || " + text +
            " END, 'LINE', 3, 'L1', 'WS' || CAST(i % 8 AS varchar(2)), " + EndOf(t.dialect, "i") + ", " +
            EndOf(t.dialect, "i") +
            ", 1700000000000 + i * 5184, CASE WHEN i % 33 = 0 THEN 'FAIL' "
            "ELSE 'PASS' END, CASE WHEN i % 33 = 0 THEN 'Check SPC, ErrCode=ES26' END, CASE WHEN i % 33 = 0 THEN "
            "'ES26' END, "
            "'1.03' FROM " +
            Series(t.dialect, kCycles)) &&
        Run("INSERT INTO " + QuotedTable(t.dialect, SqlTable::kMeasurements, kProduct) +
            " SELECT C_ID, 2, C_SN, C_Station, C_End, 'off current', 40 + C_StartMs % 17, 'uA', 10, 100, 'PASS' FROM " +
            cycles) &&
        Run("INSERT INTO " + QuotedTable(t.dialect, SqlTable::kMeasurements, kProduct) +
            " SELECT C_ID, 3, C_SN, C_Station, C_End, 'power-on current', 40 + C_StartMs % 13, 'mA', 20, 80, 'PASS' "
            "FROM " +
            cycles) &&
        Run(t.dialect == Dialect::kPostgresql ? "VACUUM ANALYZE" : "ANALYZE"); // as autovacuum leaves it
    if (ok) std::printf("%s: %ld cycles filled in %.0f s\n", t.name.c_str(), kCycles, Milliseconds(started) / 1000);
    return ok;
}

// The page from the monitor on port: its length, or 0 when none came.
std::size_t GetPage(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
        if (write(s, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[65536];
            std::size_t wanted = std::string::npos;
            for (ssize_t n; reply.size() < wanted && (n = read(s, buffer, sizeof buffer)) > 0;) {
                reply.append(buffer, static_cast<std::size_t>(n));
                const std::size_t head = reply.find("\r\n\r\n");
                const std::size_t length = reply.find("Content-Length: ");
                if (head != std::string::npos && length != std::string::npos && length < head)
                    wanted = head + 4 + std::stoul(reply.substr(length + 16));
            }
        }
    }
    close(s);
    return reply.find("</html>") != std::string::npos ? reply.size() : 0;
}

struct Times {
    double median = 0;
    double p90 = 0;
};

template <typename F>
Times Measure(F run)
{
    std::vector<double> ms;
    for (int i = 0; i < kWarmUp + kRuns; ++i) {
        const auto started = Clock::now();
        if (!run()) return {-1, -1};
        if (i >= kWarmUp) ms.push_back(Milliseconds(started));
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[(ms.size() * 9) / 10]};
}

bool Bench(const Target& t, const std::string& folder)
{
    if (SQLConnect(t.login.server.c_str(), t.login.database.c_str(), t.login.user.c_str(), t.login.password.c_str()) !=
            SQLLIB_OK ||
        !Fill(t))
        return false;
    SQLDisConnect();

    // The monitor as the line runs it, the password from a file.
    const std::string password = folder + "/password";
    std::ofstream(password) << t.login.password << "\n";
    const std::string output = folder + "/monitor.out";
    std::fflush(stdout);
    const pid_t monitor = fork();
    if (monitor == 0) {
        if (!std::freopen(output.c_str(), "w", stdout)) _exit(127);
        execl(MONITOR_PROGRAM, MONITOR_PROGRAM, "--server", t.login.server.c_str(), "--database",
              t.login.database.c_str(), "--user", t.login.user.c_str(), "--password-file", password.c_str(), "--listen",
              "127.0.0.1:0", static_cast<char*>(nullptr));
        _exit(127);
    }
    int port = 0;
    const std::regex served("serving http://127\\.0\\.0\\.1:([0-9]+)/");
    for (int i = 0; i < 300 && port == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::stringstream said;
        said << std::ifstream(output).rdbuf();
        std::smatch found;
        const std::string text = said.str();
        if (std::regex_search(text, found, served)) port = std::stoi(found[1]);
    }
    std::size_t bytes = 0;
    const Times page = port == 0 ? Times{-1, -1} : Measure([&] { return (bytes = GetPage(port)) > 0; });
    kill(monitor, SIGTERM);
    waitpid(monitor, nullptr, 0);

    if (!ConnectMonitor(t.login).empty()) return false;
    std::vector<std::pair<double, std::string>> each; // of the last run
    // The same queries as the page's: the week's from the cache between its counts, or
    // (none) every one counted anew, as at the first page of each 5 minutes.
    WeekCache kept;
    const auto readView = [&](WeekCache& cache) {
        each.clear();
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const LineView view = ReadLineView(
            MonitorDialect(), local,
            [&](const std::string& q, int columns, ResultRows& rows, std::string& why) {
                const auto started = Clock::now();
                const bool ran = RunMonitorQuery(q, columns, rows, why);
                each.emplace_back(Milliseconds(started), q);
                return ran;
            },
            cache, kWeekSeconds);
        return view.error.empty() && view.lastCycles.size() == kLastCycles;
    };
    const Times queries = Measure([&] { return readView(kept); });
    const Times anew = Measure([&] {
        WeekCache none;
        return readView(none);
    });
    DisconnectMonitor();
    if (page.median < 0 || queries.median < 0 || anew.median < 0) {
        std::printf("%s: the page or its queries failed\n", t.name.c_str());
        return false;
    }
    std::printf("%s: page of %zu bytes over HTTP: median %.1f ms, p90 %.1f ms (aim: 200 and 500 ms)\n", t.name.c_str(),
                bytes, page.median, page.p90);
    std::printf("%s: the page's queries alone: median %.1f ms, p90 %.1f ms; page / queries %.2f\n", t.name.c_str(),
                queries.median, queries.p90, page.median / queries.median);
    std::printf("%s: every query counted anew (the week's too, once in 5 minutes): median %.1f ms, p90 %.1f ms; "
                "slowest:\n",
                t.name.c_str(), anew.median, anew.p90);
    std::sort(each.rbegin(), each.rend());
    for (std::size_t i = 0; i < each.size() && i < 3; ++i)
        std::printf("%s:   %.1f ms  %.110s\n", t.name.c_str(), each[i].first, each[i].second.c_str());
    const bool met = page.median <= 200 && page.p90 <= 500;
    std::printf("%s: the aim is %s\n", t.name.c_str(), met ? "met" : "NOT met");
    return true;
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

int main()
{
    char pattern[] = "/tmp/meid-monitor-bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string folder = pattern;
    bool ok = Bench({"SQLite", Dialect::kSqlite, {"sqlite:" + folder + "/line.db", "", "", ""}}, folder);

    const std::string server = Env("MEID_TEST_POSTGRESQL");
    if (server.empty()) {
        std::printf("PostgreSQL: skipped (no MEID_TEST_POSTGRESQL server)\n");
    } else {
        MonitorLogin admin{"postgresql:" + server, "postgres", Env("MEID_TEST_POSTGRESQL_USER"),
                           Env("MEID_TEST_POSTGRESQL_PASSWORD")};
        const std::string database = "meid_monitor_bench_" + std::to_string(getpid());
        if (SQLConnect(admin.server.c_str(), admin.database.c_str(), admin.user.c_str(), admin.password.c_str()) !=
                SQLLIB_OK ||
            !Run("CREATE DATABASE " + database))
            return 1;
        SQLDisConnect();
        MonitorLogin login = admin;
        login.database = database;
        ok = Bench({"PostgreSQL", Dialect::kPostgresql, login}, folder) && ok;
        if (SQLConnect(admin.server.c_str(), admin.database.c_str(), admin.user.c_str(), admin.password.c_str()) ==
            SQLLIB_OK) {
            Run("DROP DATABASE " + database + " WITH (FORCE)");
            SQLDisConnect();
        }
    }
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
