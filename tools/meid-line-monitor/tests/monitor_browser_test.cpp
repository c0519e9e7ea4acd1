// The monitor as a line engineer sees it: a line of real station programs runs its cycles
// on one product (one handset fails its SPC check and is tested again), the monitor
// serves the database, and headless Chromium loads the page. The figures the browser shows
// equal the database's own counts: the pool by status, the station's yield of the day, the
// failed cycles, the cycles per station and the measurements drawn. The screenshot of the
// page on SQLite is the README's.
#include "station_line.h"

#include "cycle_statements.h"
#include "database_records.h"
#include "decimal_comma_locale.h"
#include "sql_quoting.h"
#include "sql_tables.h"
#include "sqllib.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kStations = 2;
constexpr int kCycles = 3;
constexpr int kPoolSize = 16;

// The four counts of the station's own yield query of today.
struct DayCounts {
    long long firstCycles = 0, firstPassed = 0, units = 0, unitsPassed = 0;
};

std::string Read(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program run in the background with its output in a file, ended by the holder.
class Background {
public:
    Background(const std::vector<std::string>& args, const fs::path& output)
    {
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Background()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

private:
    pid_t pid_ = -1;
};

// The output of a command line run to its end (standard error dropped).
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// data-figure="name">value< pairs of a part of the page.
std::map<std::string, std::string> Figures(const std::string& html)
{
    std::map<std::string, std::string> figures;
    const std::regex figure(R"re(data-figure="([^"]*)">([^<]*)<)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), figure); it != std::sregex_iterator(); ++it)
        figures[(*it)[1]] = (*it)[2];
    return figures;
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The "a/b" figures whose names end with suffix, summed as a and b.
std::pair<long long, long long> SumOfShares(const std::map<std::string, std::string>& figures,
                                            const std::string& prefix, const std::string& suffix)
{
    std::pair<long long, long long> sum;
    for (const auto& [name, value] : figures) {
        if (name.rfind(prefix, 0) != 0 || name.size() < suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::size_t slash = value.find('/');
        sum.first += std::stoll(value.substr(0, slash));
        sum.second += std::stoll(value.substr(slash + 1));
    }
    return sum;
}

class MonitorBrowserTest : public ::testing::TestWithParam<Backend> {
protected:
    MonitorBrowserTest() : product_("V" + std::to_string(getpid()) + (GetParam() == Backend::kSqlite ? "L" : "P")) {}

    void SetUp() override
    {
        const SetUpLock lock;
        PrepareStationDatabase(GetParam(), database_);
        login_ = {database_.server, database_.user, database_.password};
    }

    Dialect LineDialect() const { return GetParam() == Backend::kSqlite ? Dialect::kSqlite : Dialect::kPostgresql; }

    // The first column of a query through the library's block query as text; none when it failed.
    std::optional<std::string> Text(const std::string& select)
    {
        MEIDBlockInfoRecord r{};
        int found = 0;
        const std::string condition =
            "WHERE 1 = 0 UNION ALL SELECT CAST((" + select + ") AS varchar(30)), NULL, NULL, NULL, NULL, NULL, NULL, 0";
        if (SQL_GetMEIDBlockInfoFromSQL(condition.c_str(), &r, 1, &found) != SQLLIB_OK || found != 1) return {};
        return r.M_WO;
    }
    long long Count(const std::string& select)
    {
        const auto text = Text(select);
        return text ? std::atoll(text->c_str()) : -1;
    }

    // The station's own yield counts of the cycles since midnight daysBack days ago.
    DayCounts Since(int daysBack)
    {
        std::time_t now = std::time(nullptr);
        std::tm midnight{};
        localtime_r(&now, &midnight);
        midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
        midnight.tm_mday -= daysBack;
        midnight.tm_isdst = -1;
        std::mktime(&midnight);
        MEIDBlockInfoRecord r{};
        int found = 0;
        const std::string condition = DayYieldCondition(LineDialect(), product_, midnight);
        if (SQL_GetMEIDBlockInfoFromSQL(condition.c_str(), &r, 1, &found) != SQLLIB_OK || found != 1) return {-1};
        return {std::atoll(r.M_WO), std::atoll(r.M_Project), std::atoll(r.M_StartMEID), std::atoll(r.M_EndMEID)};
    }

    // A cycle of station 3 of workstation as the station records it, daysAgo days back, of
    // the handset sn with its off current: failing above 100 uA.
    bool WriteBackDated(const std::string& workstation, int daysAgo, int minute, const std::string& sn,
                        double offCurrent)
    {
        static int made = 0;
        const std::time_t end = std::time(nullptr) - daysAgo * 24 * 60 * 60 + minute * 60;
        CycleRecord record;
        char id[33];
        std::snprintf(id, sizeof id, "%032d", ++made);
        record.id = id;
        record.serialNumber = sn;
        record.product = product_;
        record.station = 3;
        record.workstation = workstation;
        record.version = "1.03";
        localtime_r(&end, &record.start);
        record.end = record.start;
        record.startMs = static_cast<long long>(end) * 1000;
        record.passed = offCurrent <= 100;
        char step[64];
        std::snprintf(step, sizeof step, "Off current test (%3.0f u) ErrCode=ES03", offCurrent);
        record.steps.push_back({record.passed ? "Off current test" : step, record.passed, record.passed ? "" : "ES03",
                                1.0, CycleMeasurement{"off current", offCurrent, "uA", 10, 100}});
        if (record.passed) record.meid = "A00000099" + std::to_string(10000 + made);
        for (const ValuedStatement& statement : CycleRowStatements(LineDialect(), record))
            if (RunValuedStatement(statement) != 0) return false;
        return true;
    }

    // The "name" figure of the station whose figures end in -number-suffix, among those of period.
    static std::string StationFigure(const std::map<std::string, std::string>& figures, const std::string& period,
                                     int number, const std::string& suffix)
    {
        const std::string end = "-" + std::to_string(number) + "-" + suffix;
        for (const auto& [name, value] : figures)
            if (name.rfind(period + "-", 0) == 0 && name.size() > end.size() &&
                name.compare(name.size() - end.size(), end.size(), end) == 0)
                return value;
        return "none";
    }

    std::string Table(const char* base) const { return QuoteIdentifier(LineDialect(), std::string(base) + product_); }

    const std::string product_;
    StationDatabase database_;
    LineDatabase login_;
};

TEST_P(MonitorBrowserTest, ShowsTheFiguresOfTheDatabaseInTheBrowser)
{
    ASSERT_EQ(system("command -v chromium >/dev/null"), 0) << "no chromium: scripts/install-deps.sh test";
    ASSERT_EQ(MakeLinePool(login_, product_, kPoolSize), "");
    std::vector<std::unique_ptr<LineStation>> line;
    for (int s = 0; s < kStations; ++s) {
        line.push_back(std::make_unique<LineStation>(product_, login_, s));
        // Two stations of the line: station numbers 3 and 2 (the handsets carry the flags of both).
        line.back()->Bench().Station().Set("StationNo", std::to_string(3 - s));
        line.back()->Bench().Station().WriteSystemFile();
        // Currents with fractions, which a driver may write with the locale's decimal comma.
        line.back()->Bench().Supply().SetOffCurrent(47.5e-6);
        line.back()->Bench().Supply().SetOnCurrent(45.25e-3);
        ASSERT_EQ(line.back()->Start({kTestWaitClock}), "");
    }
    // Station 3 finds a handset's SPC wrong and one drawing too much current switched off,
    // station 2 another such handset drawing more: each passes when tested again.
    int failed = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle)
        for (int s = 0; s < kStations; ++s) {
            LineCycle ended;
            const bool wrongSpc = s == 0 && cycle == kCycles - 1;
            const bool drawing = (s == 0 && cycle == 0) || (s == 1 && cycle == 1);
            if (wrongSpc) line[s]->Bench().Handset().SetSpc("123456"); // not the station's: "Check SPC" fails
            if (drawing) line[s]->Bench().Supply().SetOffCurrent(s == 0 ? 123.5e-6 : 140.25e-6);
            ASSERT_EQ(line[s]->RunCycle(cycle, ended), "");
            EXPECT_EQ(ended.passed, !wrongSpc && !drawing);
            if (!wrongSpc && !drawing) continue;
            ++failed;
            // The handset tested again, mended: the same serial number passes.
            line[s]->Bench().Handset().SetSpc("000000");
            line[s]->Bench().Supply().SetOffCurrent(47.5e-6);
            ASSERT_EQ(line[s]->RunCycle(cycle, ended), "");
            EXPECT_TRUE(ended.passed);
        }
    // Stopped, not killed: the last cycle's rows go to the database after the counters the
    // cycles above watch.
    for (auto& station : line) station->Stop();
    const long long cycles = kStations * kCycles + failed;

    // The days before on station 3: a handset drawing too much current two days ago (its
    // serial number not read yet, as the station records it) and one passing after it,
    // another passing five days ago; and an MEID of the pool found in use already.
    ASSERT_EQ(SQLConnect(login_.server.c_str(), "REVEZA", login_.user.c_str(), login_.password.c_str()), SQLLIB_OK);
    const auto workstation = Text("SELECT MIN(C_Workstation) FROM " + Table("Cycles_"));
    ASSERT_TRUE(workstation);
    ASSERT_TRUE(WriteBackDated(*workstation, 2, 0, "", 150.5));
    ASSERT_TRUE(WriteBackDated(*workstation, 2, 1, "BACK1", 52.5));
    ASSERT_TRUE(WriteBackDated(*workstation, 5, 0, "BACK2", 60.5));
    constexpr int kBackDated = 3, kBackFailed = 1;
    const std::string pool = "SELECT COUNT(*) FROM " + Table("MEIDBlock_") + " WHERE ";
    const auto lastFree = Text("SELECT MAX(M_MEID) FROM " + Table("MEIDBlock_") + " WHERE " + PoolStatusIs(kPoolFree));
    ASSERT_TRUE(lastFree);
    ASSERT_EQ(SQL_RunSQLInstance(("UPDATE " + Table("MEIDBlock_") + " SET " + PoolStatusIs(kPoolInUse) +
                                  " WHERE M_MEID = " + TextLiteral(*lastFree))
                                     .c_str()),
              SQLLIB_OK);

    // The counts of the database, taken through the station's own library.
    const DayCounts today = Since(0);
    const DayCounts week = Since(6);
    const long long free = Count(pool + PoolStatusIs(kPoolFree)), taken = Count(pool + PoolStatusIs(kPoolTaken)),
                    produced = Count(pool + PoolStatusIs(kPoolProduced)),
                    inUse = Count(pool + PoolStatusIs(kPoolInUse));
    const long long counted = Count("SELECT COUNT(*) FROM " + Table("Cycles_"));
    const long long fails = Count("SELECT COUNT(*) FROM " + Table("Cycles_") + " WHERE C_Result = 'FAIL'");
    const long long measured = Count("SELECT COUNT(*) FROM " + Table("Measurements_") + " WHERE X_Value IS NOT NULL");
    SQLDisConnect();
    EXPECT_EQ(counted, cycles + kBackDated);
    EXPECT_EQ(fails, failed + kBackFailed);
    EXPECT_EQ(inUse, 1);
    // A cycle that failed before the serial number was read is a handset of its own.
    EXPECT_EQ(today.firstCycles, kStations * kCycles + 2);
    EXPECT_EQ(today.firstPassed, kStations * kCycles - 1);
    EXPECT_EQ(week.firstCycles, today.firstCycles + kBackDated);
    EXPECT_EQ(week.units, today.units + kBackDated);

    // The monitor, with a login read from a file, on any free loopback port, under a
    // decimal-comma locale as a German desktop starts it.
    const DecimalCommaLocale comma;
    ASSERT_TRUE(comma.Usable()) << "no de_DE.UTF-8 locale and localedef could not make one (package locales)";
    const TempFolder folder;
    const fs::path passwordFile = folder / "password";
    std::ofstream(passwordFile) << login_.password << "\n";
    const fs::path output = folder / "monitor.out";
    const Background monitor({MONITOR_PROGRAM, "--server", login_.server, "--database", "REVEZA", "--user", login_.user,
                              "--password-file", passwordFile.string(), "--listen", "127.0.0.1:0"},
                             output);
    std::smatch served;
    std::string said;
    const std::regex url("serving (http://127\\.0\\.0\\.1:[0-9]+/)");
    for (int i = 0; i < 200 && !std::regex_search(said, served, url); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        said = Read(output);
    }
    ASSERT_TRUE(std::regex_search(said, served, url)) << said;
    const std::string address = served[1];
    const std::string browser =
        "chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir=" + folder.Path() +
        "/chromium ";
    const std::string dom = Output(browser + "--dump-dom " + address);
    ASSERT_NE(dom.find("MEID line"), std::string::npos) << dom << Read(output);

    const std::size_t begin = dom.find("<section class=\"product\" data-product=\"" + product_ + "\"");
    ASSERT_NE(begin, std::string::npos) << dom;
    const std::string section = dom.substr(begin, dom.find("</section>", begin) - begin);
    const auto figures = Figures(section);
    EXPECT_EQ(figures.at("pool-free"), std::to_string(free));
    EXPECT_EQ(figures.at("pool-taken"), std::to_string(taken));
    EXPECT_EQ(figures.at("pool-produced"), std::to_string(produced));
    EXPECT_EQ(figures.at("pool-inuse"), std::to_string(inUse));
    EXPECT_EQ(figures.at("pool-lastday"), std::to_string(produced)); // the days before wrote none of the pool's
    char daysLeft[32];
    std::snprintf(daysLeft, sizeof daysLeft, "%.1f", static_cast<double>(free) / static_cast<double>(produced));
    EXPECT_EQ(figures.at("pool-days"), daysLeft);
    EXPECT_EQ(SumOfShares(figures, "today-", "-first"), std::make_pair(today.firstPassed, today.firstCycles));
    EXPECT_EQ(SumOfShares(figures, "today-", "-final"), std::make_pair(today.unitsPassed, today.units));
    EXPECT_EQ(SumOfShares(figures, "week-", "-first"), std::make_pair(week.firstPassed, week.firstCycles));
    EXPECT_EQ(SumOfShares(figures, "week-", "-final"), std::make_pair(week.unitsPassed, week.units));
    // Station 3 today: four handsets (one the off-current failure without a serial
    // number), two passing at once, three in the end; with the three of the days before,
    // four and five of seven.
    EXPECT_EQ(StationFigure(figures, "today", 3, "fpy"), "50.0 %");
    EXPECT_EQ(StationFigure(figures, "today", 3, "yield"), "75.0 %");
    EXPECT_EQ(StationFigure(figures, "today", 2, "fpy"), "75.0 %");
    EXPECT_EQ(StationFigure(figures, "week", 3, "fpy"), "57.1 %");
    EXPECT_EQ(StationFigure(figures, "week", 3, "yield"), "71.4 %");
    long long failuresToday = 0, failuresWeek = 0;
    for (const auto& [name, value] : figures) {
        if (name.rfind("fail-today-", 0) == 0) failuresToday += std::stoll(value);
        if (name.rfind("fail-week-", 0) == 0) failuresWeek += std::stoll(value);
    }
    EXPECT_EQ(failuresToday, failed);
    EXPECT_EQ(failuresWeek, fails);
    // The three handsets that drew too much current, at three currents, are one failure.
    EXPECT_EQ(figures.at("fail-today-ES03"), "2");
    EXPECT_EQ(figures.at("fail-week-ES03"), "3");
    EXPECT_EQ(Occurrences(section, "<circle"), static_cast<std::size_t>(measured));
    EXPECT_EQ(Occurrences(section, "class=\"limit\""), 4u); // low and high of both currents

    // Both stations, each with its cycles of today, running.
    long long stationCycles = 0;
    int stations = 0;
    for (const auto& [name, value] : Figures(dom))
        if (name.rfind("cycles-today-" + product_ + "-", 0) == 0) {
            stationCycles += std::stoll(value);
            ++stations;
        }
    EXPECT_EQ(stations, kStations);
    EXPECT_EQ(stationCycles, cycles);
    EXPECT_EQ(Occurrences(dom, "<td>" + product_ + "</td><td>"),
              static_cast<std::size_t>(kStations) + static_cast<std::size_t>(cycles + kBackDated));
    const std::regex idle("<td>" + product_ + "</td>(<td>[^<]*</td>){2}<td[^>]*>[0-9]+</td><td class=\"idle\"");
    EXPECT_FALSE(std::regex_search(dom, idle));

    // The SQLite line's page is the README's (written to docs/screens by every run).
    const fs::path shot = GetParam() == Backend::kSqlite
                              ? fs::path(MONITOR_README_SCREEN)
                              : fs::path(MONITOR_SCREENSHOT_DIR) / "line-monitor-postgresql.png";
    fs::create_directories(shot.parent_path());
    fs::remove(shot);
    Output(browser + "--window-size=1280,1500 --screenshot=" + shot.string() + " " + address);
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 10000u) << shot;
}

INSTANTIATE_TEST_SUITE_P(Databases, MonitorBrowserTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql),
                         [](const ::testing::TestParamInfo<Backend>& tested) {
                             return tested.param == Backend::kSqlite ? "Sqlite" : "Postgresql";
                         });

} // namespace
