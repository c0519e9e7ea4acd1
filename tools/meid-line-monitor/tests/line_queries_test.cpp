// The query texts and their rows: products found among the tables, counts read whatever
// form the server gives them in, and the product name only inside quoted identifiers.
#include "line_page.h"
#include "line_queries.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A product is found by its pool or cycle table; Measurements_C alone makes none. The remaining
// names are refused for an empty product, a space, a length of 32, dots or a slash.
TEST(LineQueries, FindsTheProductsOfThePoolAndCycleTables)
{
    const auto products = ProductsOfTables({"Project_A", "MEIDBlock_A", "Cycles_A", "Measurements_A", "Cycles_B",
                                            "MEIDBlock_", "WorkOrders", "Measurements_C", "Cycles_old copy",
                                            "MEIDBlock_" + std::string(32, 'L'), "Cycles_..", "Cycles_x/y"});
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0].name, "A");
    EXPECT_TRUE(products[0].pool && products[0].cycles && products[0].measurements);
    EXPECT_EQ(products[1].name, "B");
    EXPECT_TRUE(!products[1].pool && products[1].cycles && !products[1].measurements);
}

TEST(LineQueries, QuoteTheProductAndLimitTheNewestRowsPerDialect)
{
    // Contains the closing quote of both identifier styles. Each dialect must double its own and
    // leave the other as it is: PostgreSQL the double quote, SQL Server the bracket.
    const std::string product = "P\"1]";
    EXPECT_NE(LastCyclesQuery(Dialect::kPostgresql, product, 50).find("FROM \"Cycles_P\"\"1]\""), std::string::npos);
    EXPECT_NE(LastCyclesQuery(Dialect::kSqlServer, product, 50).find("FROM [Cycles_P\"1]]]"), std::string::npos);
    EXPECT_EQ(LastCyclesQuery(Dialect::kSqlServer, product, 50).rfind("SELECT TOP 50 ", 0), 0u);
    EXPECT_NE(LastCyclesQuery(Dialect::kSqlite, product, 50).find(" LIMIT 50"), std::string::npos);
    std::tm since{};
    // tm_year counts from 1900 and the month stays at zero, so this is 1 January 2026.
    since.tm_year = 126;
    since.tm_mday = 1;
    EXPECT_NE(StationYieldQuery(Dialect::kPostgresql, "A", since).find("CAST('2026-01-01 00:00:00' AS timestamp)"),
              std::string::npos);
    // With the T between date and time, SQL Server reads the literal the same way under any
    // language setting.
    EXPECT_NE(StationYieldQuery(Dialect::kSqlServer, "A", since).find("'2026-01-01T00:00:00'"), std::string::npos);
    // The pool's four counts, its total too, of the product's rows only (the produced are the rest).
    const std::string pool = PoolQuery(Dialect::kSqlite, "A", std::nullopt);
    std::size_t ofProduct = 0;
    for (std::size_t at = pool.find("M_Project = 'A'"); at != std::string::npos;
         at = pool.find("M_Project = 'A'", at + 1))
        ++ofProduct;
    EXPECT_EQ(ofProduct, 4u) << pool;
}

TEST(LineQueries, ReadCountsInAnyFormAndNothingElse)
{
    // The row holds free, taken, in use and the total; the produced are what remains, 20 - 7 - 2 -
    // 1 = 10.
    const PoolFigures pool = PoolOfRows({{"7", "2.0", "1", "20"}});
    EXPECT_EQ(pool.free, 7);
    EXPECT_EQ(pool.taken, 2); // a server may give a count as a decimal
    EXPECT_EQ(pool.inUse, 1);
    EXPECT_EQ(pool.produced, 10);
    // The total of 0 is less than the 1 in use, so the remainder would be negative and has to be
    // held at zero.
    EXPECT_EQ(PoolOfRows({{"x", std::nullopt, "1", "0"}}).produced, 0);
    // A limit that is null or no number must stay empty: read as zero, it would be drawn and
    // judged as a real limit.
    const auto points = MeasurementsOfRows({{"Off", "uA", "t", "1e-3", std::nullopt, "nan?", "FAIL"}});
    ASSERT_EQ(points.size(), 1u);
    EXPECT_DOUBLE_EQ(*points[0].value, 0.001);
    EXPECT_FALSE(points[0].low);
    EXPECT_FALSE(points[0].high);
    EXPECT_FALSE(points[0].passed);
}

TEST(LineQueries, CountTheWeekFromMidnightSixDaysBack)
{
    std::tm now{};
    now.tm_year = 126;
    now.tm_mon = 2;
    now.tm_mday = 3;
    now.tm_hour = 15;
    now.tm_min = 4;
    // Leaves it to mktime to find out whether daylight time applies.
    now.tm_isdst = -1;
    const PageTimes times = TimesOf(now);
    EXPECT_EQ(times.midnight.tm_mday, 3);
    EXPECT_EQ(times.midnight.tm_hour, 0);
    // The week is seven calendar days with today, so 3 March less six days falls in the month
    // before.
    EXPECT_EQ(times.weekStart.tm_mon, 1); // 25 February
    EXPECT_EQ(times.weekStart.tm_mday, 25);
    EXPECT_EQ(times.dayAgo.tm_mday, 2);
    EXPECT_EQ(times.dayAgo.tm_hour, 15);

    // The day daylight time began was 23 hours long: 24 hours back from it lie an hour
    // earlier in the day before.
    const char* zone = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv. After that the pointer itself
    // only tells whether TZ was set at all, which an empty copy could not.
    const std::string before = zone != nullptr ? zone : "";
    // The rule is written out in full, so the test needs no time zone database on the machine.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    now.tm_mday = 29; // Sunday 29 March 2026, when daylight time began at 2:00
    now.tm_hour = 10;
    now.tm_min = 0;
    const PageTimes spring = TimesOf(now);
    // The zone belongs to the whole process, so it is put back, or unset again, before later tests
    // use local time.
    if (zone != nullptr) setenv("TZ", before.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    EXPECT_EQ(spring.dayAgo.tm_mday, 28);
    // 10:00 in daylight time is 08:00 UTC, and 08:00 UTC the day before was 09:00 in standard
    // time.
    EXPECT_EQ(spring.dayAgo.tm_hour, 9);
}

} // namespace

namespace {

TEST(LineQueries, JoinTodaysFiguresToTheWeeksThatMayBeMinutesOld)
{
    // One failure per error number, named by one of its steps' texts, which carry values.
    auto failures = FailuresOfRows(
        {{"ES26", "Check SPC", "3"}, {"ES02", "Read SN", "1"}, {"ES03", "Off current test (140 u) ErrCode=ES03", "1"}},
        {{"ES26", "Check SPC", "5"},
         {"ES07", "Power on", "2"},
         {"ES03", "Off current test (123 u) ErrCode=ES03", "2"}});
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_EQ(failures[1].errorNumber, "ES03");
    EXPECT_EQ(failures[1].step, "Off current test (123 u) ErrCode=ES03");
    EXPECT_EQ(failures[1].week, 2);
    EXPECT_EQ(failures[1].today, 1);
    // The entry just checked is taken out, so the indexes below are those of the remaining three.
    failures.erase(failures.begin() + 1);
    EXPECT_EQ(failures[0].errorNumber, "ES26");
    EXPECT_EQ(failures[0].today, 3);
    EXPECT_EQ(failures[0].week, 5);
    EXPECT_EQ(failures[1].errorNumber, "ES07");
    EXPECT_EQ(failures[1].today, 0);
    EXPECT_EQ(failures[2].errorNumber, "ES02");
    EXPECT_EQ(failures[2].week, 1); // failed after the week was counted

    const auto stations =
        ActivityOfRows({{"W1", "3", "2026-03-02 09:59:00", "4"}},
                       {{"W1", "3", "2026-03-02 09:10:00", "9"}, {"W2", "3", "2026-02-28 17:00:00", "7"}});
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations[0].lastEnd, "2026-03-02 09:59:00");
    EXPECT_EQ(stations[0].cyclesToday, 4);
    EXPECT_EQ(stations[1].station.workstation, "W2");
    EXPECT_EQ(stations[1].cyclesToday, 0);
}

TEST(LineQueries, CountTheWeekAgainOnceItIsOld)
{
    std::vector<std::string> asked;
    // Stands in for the database: it notes each query and succeeds without rows, except that the
    // table list names one cycle table, which makes A the only product.
    const QueryRunner run = [&](const std::string& query, int, ResultRows& rows, std::string&) {
        asked.push_back(query);
        rows.clear();
        if (query.find("sqlite_master") != std::string::npos) rows = {{"Cycles_A"}};
        return true;
    };
    // Knows the week's queries by their start, midnight six days before 2 March. It empties the
    // list, so each call counts only the read since the last one.
    const auto weekQueries = [&] {
        std::size_t n = 0;
        for (const std::string& q : asked) n += q.find("'2026-02-24 00:00:00'") != std::string::npos ? 1 : 0;
        asked.clear();
        return n;
    };
    std::tm now = *DatabaseTime("2026-03-02 10:00:00");
    WeekCache cache;
    ReadLineView(Dialect::kSqlite, now, run, cache, 300);
    EXPECT_EQ(weekQueries(), 3u);
    // Four minutes are 240 seconds, under the 300 allowed, so the cached week serves; at exactly
    // 300 it is counted again.
    now.tm_min = 4;
    ReadLineView(Dialect::kSqlite, now, run, cache, 300);
    EXPECT_EQ(weekQueries(), 0u);
    now.tm_min = 5;
    ReadLineView(Dialect::kSqlite, now, run, cache, 300);
    EXPECT_EQ(weekQueries(), 3u);
}

} // namespace

namespace {

TEST(LineQueries, AFailedQueryCountsTheWeekOfItsProductAloneAgain)
{
    // Cleared by the first failure, so one single query fails and the second read can succeed.
    bool failing = true;
    std::vector<std::string> asked;
    const QueryRunner run = [&](const std::string& query, int, ResultRows& rows, std::string& why) {
        asked.push_back(query);
        rows.clear();
        if (query.find("sqlite_master") != std::string::npos) rows = {{"Cycles_A"}, {"Cycles_B"}};
        // The week's failures of B, once.
        if (failing && query.find("\"Cycles_B\"") != std::string::npos &&
            query.find("C_ErrCode") != std::string::npos && query.find("'2026-02-24 00:00:00'") != std::string::npos) {
            failing = false;
            why = "lost";
            return false;
        }
        return true;
    };
    // Leaves the list as it is, unlike the counter in the test above, because it is asked for A
    // and then for B; the test clears the list itself between the reads.
    const auto weekQueriesOf = [&](const std::string& product) {
        std::size_t n = 0;
        for (const std::string& q : asked)
            n += q.find("'2026-02-24 00:00:00'") != std::string::npos &&
                 q.find("\"Cycles_" + product + "\"") != std::string::npos;
        return n;
    };
    std::tm now = *DatabaseTime("2026-03-02 10:00:00");
    WeekCache cache;
    EXPECT_EQ(ReadLineView(Dialect::kSqlite, now, run, cache, 300).error, "lost");
    asked.clear();
    // One minute on, A's week is still fresh, so only the failure can cause a new count. B gets
    // all three of its week queries again, not just the one that failed.
    now.tm_min = 1;
    const LineView view = ReadLineView(Dialect::kSqlite, now, run, cache, 300);
    EXPECT_EQ(view.error, "");
    EXPECT_EQ(weekQueriesOf("A"), 0u);
    EXPECT_EQ(weekQueriesOf("B"), 3u);
    ASSERT_EQ(view.products.size(), 2u);
    // A keeps the time of the first read, since its figures date from then, while B shows that of
    // the second.
    EXPECT_EQ(view.products[0].weekAsOf, "2026-03-02 10:00:00");
    EXPECT_EQ(view.products[1].weekAsOf, "2026-03-02 10:01:00");
}

} // namespace
