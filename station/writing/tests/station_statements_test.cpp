// The station's statement texts: the product name only inside its quoted identifier,
// every value bound to a marker (a literal with its quotes doubled in the library's
// query conditions), in each dialect.
#include "station_statements.h"

#include <gtest/gtest.h>

namespace {

TEST(StationStatements, EachStatementInEachDialect)
{
    // A pool row is found in either case of its manufacturer code's letters.
    using Values = std::vector<std::optional<std::string>>;
    EXPECT_EQ(PoolStatusStatement(Dialect::kSqlServer, "P]1", "a00000000023299", kPoolInUse),
              (ValuedStatement{"UPDATE [MEIDBlock_P]]1] SET M_MEIDStat = 9 WHERE M_MEID IN (?, ?)",
                               Values{"A00000000023299", "a00000000023299"}}));
    EXPECT_EQ(PoolInUseStatement(Dialect::kSqlite, "P", "100000000000005", "SN'123456789012345678901", true),
              (ValuedStatement{"UPDATE \"MEIDBlock_P\" SET M_MEIDStat = 9, M_SN = ? WHERE M_MEID IN "
                               "(?) AND M_MEIDStat IN (0, 1)",
                               Values{"SN'12345678901234567", "100000000000005"}}));
    // One reservation table for the whole line, the product a value in it.
    EXPECT_EQ(ReserveStatement(Dialect::kPostgresql, "P'", "a00000000023299", "S'N", "t"),
              (ValuedStatement{"INSERT INTO \"MEIDReserve\" (S_MEID, S_SN, S_Project, S_Datetime) VALUES (?, ?, ?, ?) "
                               "ON CONFLICT (S_MEID) DO NOTHING",
                               Values{"A00000000023299", "S'N", "P'", "t"}}));
    EXPECT_EQ(
        ReserveStatement(Dialect::kSqlServer, "P", "a00000000023299", "SN", "t"),
        (ValuedStatement{"INSERT INTO [MEIDReserve] (S_MEID, S_SN, S_Project, S_Datetime) SELECT ?, ?, ?, ? "
                         "WHERE NOT EXISTS (SELECT 1 FROM [MEIDReserve] WITH (UPDLOCK, HOLDLOCK) WHERE S_MEID = ?)",
                         Values{"A00000000023299", "SN", "P", "t", "A00000000023299"}}));
    EXPECT_EQ(PoolMeidNotFreeCondition("A00000000023299"),
              "WHERE M_MEID IN ('A00000000023299', 'a00000000023299') AND M_MEIDStat <> 0");
    EXPECT_EQ(UnreserveStatement(Dialect::kSqlServer, "P", "a00000000023299", "S'N"),
              (ValuedStatement{"DELETE FROM [MEIDReserve] WHERE S_MEID = ? AND S_SN = ? AND S_Project = ?",
                               Values{"A00000000023299", "S'N", "P"}}));
    std::tm recorded{};
    recorded.tm_year = 110;
    recorded.tm_mon = 2;
    recorded.tm_mday = 8;
    recorded.tm_hour = 14;
    recorded.tm_min = 32;
    recorded.tm_sec = 5;
    // The time is typed where the server would read the text by its date style.
    EXPECT_EQ(
        ProductionRecordStatement(Dialect::kPostgresql, "P\"1", "a00000000023299", "SN'; DROP TABLE x; --", recorded),
        (ValuedStatement{"INSERT INTO \"Project_P\"\"1\" (M_IMEIMEID, M_SN, M_IMEIMEID_Datetime) VALUES (?, ?, "
                         "CAST(? AS timestamp))",
                         Values{"A00000000023299", "SN'; DROP TABLE x; --", "2010-03-08 14:32:05"}}));
    EXPECT_EQ(ProductionRecordStatement(Dialect::kSqlServer, "P", "A00000000023299", "SN", recorded),
              (ValuedStatement{"INSERT INTO [Project_P] (M_IMEIMEID, M_SN, M_IMEIMEID_Datetime) VALUES (?, ?, ?)",
                               Values{"A00000000023299", "SN", "2010-03-08T14:32:05"}}));
    EXPECT_EQ(ReworkStatement(Dialect::kSqlite, "P", "a0'", 1),
              (ValuedStatement{"UPDATE \"Rework_P\" SET R_Status = 1 WHERE UPPER(R_Value) = ? AND R_Status = 0",
                               Values{"A0'"}}));
    EXPECT_EQ(ReworkStatement(Dialect::kSqlServer, "P", "a0", 2),
              (ValuedStatement{"UPDATE [Rework_P] SET R_Status = 2 WHERE UPPER(R_Value) = ? AND R_Status = 1",
                               Values{"A0"}}));
    for (int step : {0, 3, -1}) EXPECT_FALSE(ReworkStatement(Dialect::kSqlite, "P", "A0", step)) << step;
}

TEST(StationStatements, ReworkTableLookupTakesTheNameAsAValueOfTheCatalogue)
{
    const std::string select = "WHERE 1 = 0 UNION ALL SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM ";
    EXPECT_EQ(ReworkTableCondition(Dialect::kSqlServer, "P'1"),
              select + "sysobjects WHERE name = 'Rework_P''1' AND type = 'U'");
    EXPECT_EQ(ReworkTableCondition(Dialect::kPostgresql, "P"),
              select + "information_schema.tables WHERE table_schema = current_schema() AND table_name = "
                       "'Rework_P' AND table_type = 'BASE TABLE'");
    EXPECT_EQ(ReworkTableCondition(Dialect::kSqlite, "P"),
              select + "sqlite_master WHERE type = 'table' AND name = 'Rework_P'");
}

} // namespace
