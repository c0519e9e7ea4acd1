// The production record's date and time in the running station, whatever the date style
// of the server's session: on SQLite, and on the test PostgreSQL server with the station's
// session set to day-month-year and to month-day-year, and with a login whose own setting
// is day-month-year. The record read back must hold the moment of the cycle, day and month
// in their places, on every day of the month.
#include "station_fixture.h"

#include "date_time.h"
#include "meid.h"
#include "sqllib.h"
#include "station_database.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct DateCase {
    const char* name;
    Backend backend;
    const char* sessionStyle; // set on the station's connection; null: the login's own
    bool dmyLogin;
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
    const std::string statements[] = {
        "DO $$ BEGIN CREATE ROLE station_dmy LOGIN PASSWORD 'station-dmy'; "
        "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$",
        "ALTER ROLE station_dmy SET datestyle = 'SQL, DMY'",
        "GRANT " + database.user + " TO station_dmy",
    };
    std::string failed;
    for (const std::string& s : statements)
        if (SQL_RunSQLInstance(s.c_str()) != SQLLIB_OK) failed = s;
    SQLDisConnect();
    database.user = "station_dmy";
    database.password = "station-dmy";
    return failed;
}

class RecordDateTest : public ::testing::TestWithParam<DateCase> {
protected:
    RecordDateTest() : bench_("66309D", ProductOfTheTest()) {}

    static std::string ProductOfTheTest()
    {
        static int count = 0;
        return "D" + std::to_string(getpid()) + "_" + std::to_string(++count);
    }

    void SetUp() override
    {
        const SetUpLock lock;
        PrepareStationDatabase(GetParam().backend, database_);
        if (HasFatalFailure() || IsSkipped()) return;
        if (GetParam().dmyLogin) {
            ASSERT_EQ(DayFirstLogin(database_, bench_.Station().Product()), "");
        }
        StationFolder& station = bench_.Station();
        station.Set("ConnectServer", "1");
        station.SetProductLine("ServerName", database_.server);
        station.SetProductLine("UserID", database_.user);
        station.SetProductLine("Password", database_.password);
        setUpBoxes_ = bench_.Messages().size();
    }

    StationBench bench_;
    StationDatabase database_;
    std::size_t setUpBoxes_ = 0;
};

TEST_P(RecordDateTest, ProductionRecordHoldsTheMomentOfTheCycle)
{
    const std::string meid = "A0000000002329";
    const std::string meid15 = meid + static_cast<char>(CalMEIDChecksum(meid.c_str()));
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
    for (std::size_t i = setUpBoxes_; i < bench_.Messages().size(); ++i)
        ADD_FAILURE() << bench_.Messages()[i].title << ": " << bench_.Messages()[i].text;
    ASSERT_EQ(found, 1);
    const std::string recorded = record.M_IMEIMEID_Datetime;
    EXPECT_LE(before, recorded);
    EXPECT_LE(recorded, after);
}

const DateCase kCases[] = {
    {"SQLite", Backend::kSqlite, nullptr, false},
    {"PostgresqlDayMonthYear", Backend::kPostgresql, "ISO, DMY", false},
    {"PostgresqlMonthDayYear", Backend::kPostgresql, "ISO, MDY", false},
    {"PostgresqlGerman", Backend::kPostgresql, "German, DMY", false},
    {"PostgresqlDayFirstLogin", Backend::kPostgresql, nullptr, true},
};

INSTANTIATE_TEST_SUITE_P(Backends, RecordDateTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
