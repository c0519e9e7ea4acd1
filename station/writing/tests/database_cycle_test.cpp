// Cycles of a station with its production database (an SQLite file, and the test
// PostgreSQL server named by MEID_TEST_POSTGRESQL), for what the records of a cycle must
// hold whatever the server and the cycle: the production record's date and time under any
// date style of the server's session, login or cluster (day and month in their places, on
// every day of the month), the result file of a cycle that ends before it knows an MEID,
// and the rows of the cycle tables: one per cycle and measurement, a missed cycle sent at
// the next start and never twice.
#include "station_fixture.h"

#include "cycle_rows.h"
#include "date_time.h"
#include "main_window.h"
#include "meid_panels.h"
#include "meid_text.h"
#include "own_postgresql.h"
#include "panel.h"
#include "sqllib.h"
#include "station_database.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Where the server's date style that the station meets is set.
enum class DayFirst { kNowhere, kLogin, kCluster };

struct DateCase {
    const char* name;
    Backend backend;
    const char* sessionStyle; // set on the station's connection; null: the login's own
    DayFirst dayFirst = DayFirst::kNowhere;
};

void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string IsoText(const std::tm& t)
{
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// A login of the test server whose sessions read and show dates day first, as on a
// cluster made under a German locale. It acts with the rights of the station's login, on
// the tables that login made first (made here, so that they never belong to this one).
std::string DayFirstLogin(StationDatabase& database, const std::string& product)
{
    if (SQLConnect(database.server.c_str(), "REVEZA", database.user.c_str(), database.password.c_str()) != SQLLIB_OK)
        return "cannot connect as the station's login";
    const int made = SQL_CreateTable(product.c_str());
    SQLDisConnect();
    if (made != SQLLIB_OK) return "cannot make the tables";
    const char* superuser = std::getenv("MEID_TEST_POSTGRESQL_USER");
    const char* password = std::getenv("MEID_TEST_POSTGRESQL_PASSWORD");
    if (SQLConnect(database.server.c_str(), "REVEZA", superuser ? superuser : "", password ? password : "") !=
        SQLLIB_OK)
        return "cannot connect to the station's database as the server's superuser";
    // A login of this test's own, working in the station login's schema.
    const std::string login = database.user + "_dmy";
    const std::string statements[] = {
        "CREATE ROLE " + login + " LOGIN PASSWORD 'station-dmy'",
        "ALTER ROLE " + login + " SET datestyle = 'SQL, DMY'",
        "ALTER ROLE " + login + " IN DATABASE \"REVEZA\" SET search_path = " + database.user,
        "GRANT " + database.user + " TO " + login,
    };
    std::string failed;
    for (const std::string& s : statements)
        if (SQL_RunSQLInstance(s.c_str()) != SQLLIB_OK) failed = s;
    SQLDisConnect();
    database.user = login;
    database.password = "station-dmy";
    return failed;
}

// A PostgreSQL server of the test's own whose cluster reads and shows dates day first,
// as one made under a German locale (its datestyle "iso, dmy"), with the station's
// database and login.
std::string DayFirstCluster(const OwnPostgresql& server, StationDatabase& database)
{
    if (!server.Running()) return server.Error();
    if (std::string failed = SetUpPostgresqlDatabase(server.Address(), server.User(), server.Password(), database);
        !failed.empty())
        return failed;
    const std::string address = "postgresql:" + server.Address();
    if (SQLConnect(address.c_str(), "postgres", server.User().c_str(), server.Password().c_str()) != SQLLIB_OK)
        return "cannot connect to the test's own server as its superuser";
    std::string failed;
    for (const char* s : {"ALTER SYSTEM SET datestyle = 'iso, dmy'", "SELECT pg_reload_conf()"})
        if (SQL_RunSQLInstance(s) != SQLLIB_OK) failed = s;
    SQLDisConnect();
    return failed;
}

// A station on its database in the scanned or the allocated mode.
class DatabaseStation {
public:
    DatabaseStation() : bench_("66309D", ProductOfTheTest()) {}

    // Skips or fails the running test when the database cannot be had.
    void Prepare(Backend backend, DayFirst dayFirst, bool allocated)
    {
        const SetUpLock lock;
        PrepareStationDatabase(backend, database_);
        if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
        if (backend == Backend::kSqlite) {
            // The line's SQLite file exists before its stations start: a new one is warned of.
            ASSERT_EQ(SQLConnect(database_.server.c_str(), "REVEZA", "", ""), SQLLIB_OK);
            SQLDisConnect();
        }
        if (dayFirst == DayFirst::kLogin) {
            ASSERT_EQ(DayFirstLogin(database_, bench_.Station().Product()), "");
        } else if (dayFirst == DayFirst::kCluster) {
            ownServer_ = std::make_unique<OwnPostgresql>();
            ASSERT_EQ(DayFirstCluster(*ownServer_, database_), "");
        }
        StationFolder& station = bench_.Station();
        station.Set("ConnectServer", "1");
        station.Set("AutoAllocateMEID", allocated ? "1" : "0");
        station.SetCommon("LabelPrinter", "file:" + (bench_.ProgramDir() / "label.out").string());
        station.SetProductLine("ServerName", database_.server);
        station.SetProductLine("UserID", database_.user);
        station.SetProductLine("Password", database_.password);
        WriteTextFile(bench_.ProgramDir() / "config" / station.Product() / ("label_" + station.Product() + ".txt"),
                      "<MEIDC>\r\n");
        setUpBoxes_ = bench_.Messages().size();
    }

    // The boxes the station showed since Prepare, each as a failure.
    void ExpectNoBoxes() const
    {
        for (std::size_t i = setUpBoxes_; i < bench_.Messages().size(); ++i)
            ADD_FAILURE() << bench_.Messages()[i].title << ": " << bench_.Messages()[i].text;
    }

    // Connects the test itself to the station's database, with the station's login.
    bool Connect() const
    {
        return SQLConnect(database_.server.c_str(), "REVEZA", database_.user.c_str(), database_.password.c_str()) ==
               SQLLIB_OK;
    }

    StationBench bench_;

private:
    static std::string ProductOfTheTest()
    {
        static int count = 0;
        return "D" + std::to_string(getpid()) + "_" + std::to_string(++count);
    }

    std::unique_ptr<OwnPostgresql> ownServer_;
    StationDatabase database_;
    std::size_t setUpBoxes_ = 0;
};

class RecordDateTest : public ::testing::TestWithParam<DateCase> {
protected:
    void SetUp() override { station_.Prepare(GetParam().backend, GetParam().dayFirst, false); }

    DatabaseStation station_;
    StationBench& bench_ = station_.bench_;
};

TEST_P(RecordDateTest, ProductionRecordHoldsTheMomentOfTheCycle)
{
    const std::string meid = "A0000000002329";
    const std::string meid15 = meid + Meid::FromText(meid).value().CheckDigit();
    std::string before;
    std::string after;
    std::string verdict;
    std::string style;
    ProjectRecord record{};
    int found = -1;
    ASSERT_EQ(bench_.RunOperator([&] {
        if (GetParam().sessionStyle != nullptr)
            SQL_RunSQLInstance((std::string("SET datestyle = '") + GetParam().sessionStyle + "'").c_str());
        before = IsoText(LocalTimeNow());
        bench_.TypeMeid(meid);
        bench_.PressEnter();
        after = IsoText(LocalTimeNow());
        verdict = bench_.Verdict();
        const std::string condition = "WHERE M_IMEIMEID = '" + meid15 + "'";
        SQL_GetProjectFromSQL(bench_.Station().Product().c_str(), condition.c_str(), &record, 1, &found);
    }),
              0);
    EXPECT_EQ(verdict, "PASS");
    station_.ExpectNoBoxes();
    ASSERT_EQ(found, 1);
    const std::string recorded = record.M_IMEIMEID_Datetime;
    EXPECT_LE(before, recorded);
    EXPECT_LE(recorded, after);
}

const DateCase kCases[] = {
    {"SQLite", Backend::kSqlite, nullptr},
    {"PostgresqlDayMonthYear", Backend::kPostgresql, "ISO, DMY"},
    {"PostgresqlMonthDayYear", Backend::kPostgresql, "ISO, MDY"},
    {"PostgresqlGerman", Backend::kPostgresql, "German, DMY"},
    {"PostgresqlDayFirstLogin", Backend::kPostgresql, nullptr, DayFirst::kLogin},
    {"PostgresqlDayFirstCluster", Backend::kPostgresql, nullptr, DayFirst::kCluster},
};

INSTANTIATE_TEST_SUITE_P(Backends, RecordDateTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

class NoMeidRecordTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        station_.Prepare(GetParam(), DayFirst::kNowhere, true);
        if (HasFatalFailure() || IsSkipped()) return;
        char start[16] = "A0000000002329";
        char end[16] = "A000000000232B";
        const std::string& product = bench_.Station().Product();
        ASSERT_TRUE(station_.Connect());
        EXPECT_EQ(SQL_CreateTable(product.c_str()), SQLLIB_OK);
        EXPECT_EQ(SQLAllocateMEID(start, end, product.c_str(), "WO1"), SQLLIB_OK);
        SQLDisConnect();
    }

    DatabaseStation station_;
    StationBench& bench_ = station_.bench_;
};

// In the allocated mode a cycle that fails before the pool gives it an MEID (at the mode check)
// is the first of its run or follows a handset that passed: it is recorded and counted in
// the day's NoMEID file, never in a file of an MEID, and the last-MEID display shows no
// MEID of an earlier cycle while it runs or after it.
TEST_P(NoMeidRecordTest, CycleWithoutAnMeidHasAFileOfItsOwn)
{
    std::string shownDuring = "unread";
    std::string shownAfter = "unread";
    std::string shownAfterPass;
    std::vector<std::string> verdicts;
    ASSERT_EQ(bench_.RunOperator([&] {
        bench_.Handset().SetMode(1); // fails its mode check, before the write mode
        bench_.ClickStart();         // the first cycle of the run
        verdicts.push_back(bench_.Verdict());
        bench_.Handset().SetMode(0);
        bench_.ClickStart();
        verdicts.push_back(bench_.Verdict());
        GetCtrlVal(Mainhandle(), MainPanel::kLastMEID, shownAfterPass);
        bench_.Handset().EraseItem(1943);
        bench_.Handset().SetMode(1);
        PostDeferredCall([&] { GetCtrlVal(Mainhandle(), MainPanel::kLastMEID, shownDuring); });
        bench_.ClickStart();
        verdicts.push_back(bench_.Verdict());
        GetCtrlVal(Mainhandle(), MainPanel::kLastMEID, shownAfter);
    }),
              0);
    EXPECT_EQ(verdicts, (std::vector<std::string>{"FAIL", "PASS", "FAIL"}));
    EXPECT_EQ(shownAfterPass, "A00000000023299");
    EXPECT_EQ(shownDuring, "");
    EXPECT_EQ(shownAfter, "");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(bench_.ProgramDir() / "Result"))
        if (!entry.path().filename().string().starts_with("cycles-")) // the cycle records' day file
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "A00000000023299.txt");
    EXPECT_TRUE(names[1].starts_with("NoMEID-20") && names[1].ends_with(".txt")) << names[1];
    EXPECT_EQ(names[2], "print.txt");
    const std::string passed = ReadTextFile(bench_.ProgramDir() / "Result" / names[0]);
    EXPECT_EQ(passed.find("Result             =FAIL"), std::string::npos) << passed;
    const std::string failed = ReadTextFile(bench_.ProgramDir() / "Result" / names[1]);
    EXPECT_EQ(failed.find("Result             =PASS"), std::string::npos) << failed;
    EXPECT_NE(failed.find("MEID          \t   =\r\n"), std::string::npos) << failed;
    EXPECT_NE(failed.find("[HEAD]", 1), std::string::npos) << "both cycles without an MEID";
    EXPECT_EQ(ReadTextFile(bench_.ProgramDir() / "TotalFail.txt").substr(0, 1), "2");
    station_.ExpectNoBoxes();
}

INSTANTIATE_TEST_SUITE_P(Databases, NoMeidRecordTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql),
                         [](const auto& param) { return param.param == Backend::kSqlite ? "SQLite" : "PostgreSQL"; });

// The rows of the station's cycle tables, read through the library's block query (whose
// eight columns they fill): one row per cycle or measurement, as the line's programs see them.
struct CycleRow {
    std::string id;     // C_ID, X_Cycle
    std::string result; // C_Result, X_Result
    std::string text;   // C_MEID, X_Unit
    std::string code;   // C_ErrCode, X_Name (cut)
    std::string sn;     // C_SN, X_SN
    std::string time;   // C_End, X_Datetime
    int number = 0;     // C_Station, X_Step
};

std::vector<CycleRow> RowsOf(const std::string& select)
{
    const std::string condition = "WHERE 1 = 0 UNION ALL " + select;
    std::vector<CycleRow> rows;
    int found = 0;
    for (int index = 1; index == 1 || index <= found; ++index) {
        MEIDBlockInfoRecord r{};
        EXPECT_EQ(SQL_GetMEIDBlockInfoFromSQL(condition.c_str(), &r, index, &found), SQLLIB_OK) << select;
        if (found == 0) break;
        rows.push_back({r.M_WO, r.M_Project, r.M_StartMEID, r.M_EndMEID, r.M_StartSN, r.M_AllocatedTime, r.M_Quantity});
    }
    return rows;
}

std::vector<CycleRow> CycleRows(const std::string& product)
{
    return RowsOf(
        "SELECT C_ID, C_Result, C_MEID, C_ErrCode, C_SN, NULL, CAST(C_End AS varchar(30)), C_Station FROM \"Cycles_" +
        product + "\"");
}

std::vector<CycleRow> MeasurementRows(const std::string& product)
{
    // A passed measurement lies within its limits.
    return RowsOf("SELECT X_Cycle, X_Result, X_Unit, X_Name, X_SN, NULL, CAST(X_Datetime AS varchar(30)), X_Step "
                  "FROM \"Measurements_" +
                  product + "\" WHERE X_Value BETWEEN X_Low AND X_High OR X_Result = 'FAIL'");
}

// The station's log of today.
std::filesystem::path LogFile(const StationBench& bench)
{
    for (const auto& entry : std::filesystem::directory_iterator(bench.ProgramDir() / "log")) return entry.path();
    return {};
}

// The ids of the day files' cycle records, in the order written.
std::vector<std::string> JsonIds(const StationBench& bench)
{
    std::vector<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator(bench.ProgramDir() / "Result")) {
        if (entry.path().extension() != ".jsonl") continue;
        const std::string text = ReadTextFile(entry.path());
        for (std::size_t at = text.find("{\"id\":\""); at != std::string::npos; at = text.find("{\"id\":\"", at + 1))
            ids.push_back(text.substr(at + 7, 32));
    }
    return ids;
}

class CycleTableTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { station_.Prepare(GetParam(), DayFirst::kNowhere, false); }

    void Cycle(const std::string& meid, const std::function<void()>& before = {},
               const std::function<void()>& after = {})
    {
        ASSERT_EQ(bench_.RunOperator([&] {
            if (before) before();
            bench_.TypeMeid(meid);
            bench_.PressEnter();
            if (after) after();
        }),
                  0);
    }

    const std::string& Product() { return bench_.Station().Product(); }

    DatabaseStation station_;
    StationBench& bench_ = station_.bench_;
};

TEST_P(CycleTableTest, EachCycleHasItsRowAndARowPerMeasurement)
{
    Cycle("A0000000002329");
    bench_.Handset().EraseItem(1943);
    bench_.Supply().SetOnCurrent(5e-3);
    Cycle("A000000000232A");
    station_.ExpectNoBoxes();

    const std::vector<std::string> ids = JsonIds(bench_);
    ASSERT_EQ(ids.size(), 2u);
    ASSERT_TRUE(station_.Connect());
    std::vector<CycleRow> cycles = CycleRows(Product());
    const std::vector<CycleRow> measurements = MeasurementRows(Product());
    SQLDisConnect();
    ASSERT_EQ(cycles.size(), 2u);
    std::sort(cycles.begin(), cycles.end(), [&](const CycleRow& a, const CycleRow& b) {
        return std::find(ids.begin(), ids.end(), a.id) < std::find(ids.begin(), ids.end(), b.id);
    });
    EXPECT_EQ(cycles[0].id, ids[0]);
    EXPECT_EQ(cycles[0].result, "PASS");
    EXPECT_EQ(cycles[0].text, "A00000000023299");
    EXPECT_EQ(cycles[0].code, "");
    EXPECT_EQ(cycles[0].sn, "12AF000000000000");
    EXPECT_EQ(cycles[0].number, 3);
    EXPECT_EQ(cycles[0].time.size(), 19u) << cycles[0].time; // YYYY-MM-DD HH:MM:SS
    EXPECT_EQ(cycles[1].id, ids[1]);
    EXPECT_EQ(cycles[1].result, "FAIL");
    EXPECT_EQ(cycles[1].code, "ES04");

    // Off and power-on current of each, on their rows (after "Start testing"); the second
    // cycle's power-on current failed.
    ASSERT_EQ(measurements.size(), 4u);
    for (const CycleRow& m : measurements) {
        SCOPED_TRACE(m.id + " " + m.code);
        // The second handset failed before its serial number was read.
        EXPECT_EQ(m.sn, m.id == ids[0] ? "12AF000000000000" : "");
        EXPECT_EQ(m.time.size(), 19u) << m.time;
        const bool off = m.code == "off current";
        EXPECT_TRUE(off || m.code == "power-on curren") << "the name cut to its 15 characters here";
        EXPECT_EQ(m.text, off ? "uA" : "mA");
        EXPECT_EQ(m.number, off ? 2 : 3);
        EXPECT_EQ(m.result, m.id == ids[1] && !off ? "FAIL" : "PASS");
    }
}

TEST_P(CycleTableTest, CycleTheDatabaseMissedIsSentAtTheNextStartExactlyOnce)
{
    const std::string unsent = (bench_.ProgramDir() / "Result" / "cycles-unsent.txt").string();
    // The table gone under the running station: the cycle's rows cannot go in.
    Cycle("A0000000002329", [&] { SQL_RunSQLInstance(("DROP TABLE \"Cycles_" + Product() + "\"").c_str()); });
    ASSERT_EQ(JsonIds(bench_).size(), 1u);
    const std::string id = JsonIds(bench_)[0];
    ASSERT_TRUE(std::filesystem::exists(unsent));
    EXPECT_NE(ReadTextFile(unsent).find(id), std::string::npos);
    // The log says so; the operator is not stopped by a box.
    EXPECT_NE(ReadTextFile(LogFile(bench_)).find("cycle " + id + " not in the database"), std::string::npos);
    station_.ExpectNoBoxes();

    // A day file that cannot be read at a start (here a folder in its place) keeps its
    // cycles waiting for the next one.
    std::filesystem::path day;
    for (const auto& entry : std::filesystem::directory_iterator(bench_.ProgramDir() / "Result"))
        if (entry.path().extension() == ".jsonl") day = entry.path();
    const std::filesystem::path aside = day.string() + ".aside";
    std::filesystem::rename(day, aside);
    std::filesystem::create_directory(day);
    ASSERT_TRUE(station_.Connect());
    ASSERT_EQ(MakeCycleTables(), 0);
    EXPECT_EQ(SendUnsentCycles(), 0);
    SQLDisConnect();
    EXPECT_NE(ReadTextFile(unsent).find(id), std::string::npos);
    std::filesystem::remove(day);
    std::filesystem::rename(aside, day);

    // The next start makes the table again and sends the cycle; its measurements were in.
    bench_.Handset().EraseItem(1943);
    Cycle("A000000000232A");
    EXPECT_FALSE(std::filesystem::exists(unsent));
    // A crash after the rows went in and before the file forgot them: sent again, no copy.
    WriteTextFile(unsent, IsoText(LocalTimeNow()).substr(0, 10) + " " + id + "\n");
    bench_.Handset().EraseItem(1943);
    Cycle("A000000000232B");
    EXPECT_FALSE(std::filesystem::exists(unsent));

    const std::vector<std::string> ids = JsonIds(bench_);
    ASSERT_EQ(ids.size(), 3u);
    ASSERT_TRUE(station_.Connect());
    const std::vector<CycleRow> cycles = CycleRows(Product());
    const std::vector<CycleRow> measurements = MeasurementRows(Product());
    SQLDisConnect();
    std::vector<std::string> inDatabase;
    for (const CycleRow& c : cycles) inDatabase.push_back(c.id);
    std::vector<std::string> written = ids;
    std::sort(inDatabase.begin(), inDatabase.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(inDatabase, written);
    EXPECT_EQ(measurements.size(), 6u); // two of each cycle
}

// Four cycles of three handsets: one passes, one fails before its serial number is read (a
// handset of its own), one fails its first cycle and passes its retest. The window shows
// what the cycle table counts: first pass 1 of 3, final 2 of 3.
TEST_P(CycleTableTest, WindowShowsTheFirstPassAndFinalYieldOfTheDay)
{
    std::string shown;
    std::string atStart;
    const auto read = [&] { GetCtrlVal(Mainhandle(), MainPanel::kYield, shown); };
    Cycle("A0000000002329", [&] { GetCtrlVal(Mainhandle(), MainPanel::kYield, atStart); });
    EXPECT_EQ(atStart, "FPY —  final —"); // nothing recorded today yet
    bench_.Handset().EraseItem(1943);
    bench_.Supply().SetOnCurrent(5e-3);
    Cycle("A000000000232A");
    bench_.Supply().SetOnCurrent(45e-3);
    bench_.Handset().SetSerialNumber({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0});
    bench_.Handset().SetSpc("123456");
    Cycle("A000000000232B");
    bench_.Handset().SetSpc("000000");
    Cycle("A000000000232C", {}, read);
    EXPECT_EQ(shown, "FPY 33.3%  final 66.7%");
    station_.ExpectNoBoxes();
}

INSTANTIATE_TEST_SUITE_P(Databases, CycleTableTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql),
                         [](const auto& param) { return param.param == Backend::kSqlite ? "SQLite" : "PostgreSQL"; });

} // namespace
