// The query texts and their rows: products found among the tables, counts read whatever
// form the server gives them in, and the product name only inside quoted identifiers.
#include "line_queries.h"

#include <gtest/gtest.h>

namespace {

TEST(LineQueries, FindsTheProductsOfThePoolAndCycleTables)
{
    const auto products = ProductsOfTables({"Project_A", "MEIDBlock_A", "Cycles_A", "Measurements_A", "Cycles_B",
                                            "MEIDBlock_", "WorkOrders", "Measurements_C"});
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0].name, "A");
    EXPECT_TRUE(products[0].pool && products[0].cycles && products[0].measurements);
    EXPECT_EQ(products[1].name, "B");
    EXPECT_TRUE(!products[1].pool && products[1].cycles && !products[1].measurements);
}

TEST(LineQueries, QuoteTheProductAndLimitTheNewestRowsPerDialect)
{
    const std::string product = "P\"1]";
    EXPECT_NE(LastCyclesQuery(SqlDialect::kPostgresql, product, 50).find("FROM \"Cycles_P\"\"1]\""), std::string::npos);
    EXPECT_NE(LastCyclesQuery(SqlDialect::kSqlServer, product, 50).find("FROM [Cycles_P\"1]]]"), std::string::npos);
    EXPECT_EQ(LastCyclesQuery(SqlDialect::kSqlServer, product, 50).rfind("SELECT TOP 50 ", 0), 0u);
    EXPECT_NE(LastCyclesQuery(SqlDialect::kSqlite, product, 50).find(" LIMIT 50"), std::string::npos);
    std::tm since{};
    since.tm_year = 126;
    since.tm_mday = 1;
    EXPECT_NE(StationYieldQuery(SqlDialect::kPostgresql, "A", since).find("CAST('2026-01-01 00:00:00' AS timestamp)"),
              std::string::npos);
    EXPECT_NE(StationYieldQuery(SqlDialect::kSqlServer, "A", since).find("'2026-01-01T00:00:00'"), std::string::npos);
}

TEST(LineQueries, ReadCountsInAnyFormAndNothingElse)
{
    const ResultRows rows = {{"0", "7"}, {"1", "2.0"}, {"2", "x"}, {std::nullopt, "5"}, {"9", "1"}};
    const PoolFigures pool = PoolOfRows(rows);
    EXPECT_EQ(pool.free, 7 + 5); // a NULL status reads as 0: free
    EXPECT_EQ(pool.taken, 2);
    EXPECT_EQ(pool.produced, 0);
    EXPECT_EQ(pool.inUse, 1);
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
    now.tm_isdst = -1;
    const PageTimes times = TimesOf(now);
    EXPECT_EQ(times.midnight.tm_mday, 3);
    EXPECT_EQ(times.midnight.tm_hour, 0);
    EXPECT_EQ(times.weekStart.tm_mon, 1); // 25 February
    EXPECT_EQ(times.weekStart.tm_mday, 25);
    EXPECT_EQ(times.dayAgo.tm_mday, 2);
    EXPECT_EQ(times.dayAgo.tm_hour, 15);
}

} // namespace
