// The statements of the cycle tables: every value bound to a marker, cut to its column, on
// each dialect; the rows keyed so that a cycle sent twice goes in once.
#include "cycle_statements.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace {

TEST(CycleStatements, ColumnTextKeepsUtf8CutsToCharactersAndMasksTheRest)
{
    const struct {
        std::string text;
        std::size_t width;
        std::string column;
    } cases[] = {
        {"Read SN", 32, "Read SN"},
        {"关机电流测试", 4, "关机电流"},
        {"line\r\nend\x7F", 32, "line??end?"},
        {"stray \xFF\xC3 cut \xE4\xB8", 32, "stray ?? cut ??"},
        {"overlong \xC0\xAF \xE0\x80\xAF surrogate \xED\xA0\x80", 40, "overlong ?? ??? surrogate ???"},
        {std::string("nul\0", 4), 8, "nul?"},
    };
    for (const auto& c : cases) EXPECT_EQ(ColumnText(c.text, c.width), c.column) << c.text;
}

// A failed cycle with awkward text: the serial number's apostrophe must reach the database
// unchanged as a bound value, while the product's double quote and closing bracket test the
// quoting of table names, which cannot be bound.
CycleRecord Record()
{
    CycleRecord r;
    r.id = "0123456789abcdef0123456789abcdef";
    r.serialNumber = "12'AF";
    r.meid = "A00000000023299";
    r.product = "DE\"MO]";
    r.station = 3;
    // tm_year counts from 1900, so 126 is 2026; the month stays 0, which is January.
    r.start.tm_year = 126;
    r.start.tm_mday = 1;
    r.end = r.start;
    // A step without a measurement gets no measurement row but still counts, so the next step is
    // stored as X_Step 2.
    r.steps.push_back({"Start testing", true, "", 0, std::nullopt});
    r.steps.push_back({"Off current test (500 u) ErrCode=ES03", false, "ES03", 1,
                       CycleMeasurement{"off current", std::numeric_limits<double>::infinity(), "uA", 10, 100}});
    return r;
}

TEST(CycleStatements, RowsAreValuesInsertedOnlyWhenTheirKeyIsMissing)
{
    using Values = std::vector<std::optional<std::string>>;
    const std::string id = "0123456789abcdef0123456789abcdef";
    const std::vector<ValuedStatement> pg = CycleRowStatements(Dialect::kPostgresql, Record());
    ASSERT_EQ(pg.size(), 2u); // the measurement first, then the cycle
    // Eleven column values and the two key values of the WHERE clause make thirteen markers; the
    // order of the values must follow that of the markers.
    EXPECT_EQ(pg[0].text,
              "INSERT INTO \"Measurements_DE\"\"MO]\" (X_Cycle, X_Step, X_SN, X_Station, X_Datetime, X_Name, "
              "X_Value, X_Unit, X_Low, X_High, X_Result) SELECT ?, CAST(? AS int), ?, CAST(? AS "
              "int), CAST(? AS timestamp), ?, CAST(? AS double precision), ?, CAST(? AS double "
              "precision), CAST(? AS double precision), ? WHERE NOT EXISTS (SELECT 1 FROM "
              "\"Measurements_DE\"\"MO]\" WHERE X_Cycle = ? AND X_Step = CAST(? AS int))");
    // No finite number is NULL; the key's values again at its markers.
    EXPECT_EQ(pg[0].values, (Values{id, "2", "12'AF", "3", "2026-01-01 00:00:00", "off current", std::nullopt, "uA",
                                    "10", "100", "FAIL", id, "2"}));
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with this prefix.
    EXPECT_EQ(pg[1].text.rfind("INSERT INTO \"Cycles_DE\"\"MO]\" (C_ID, C_SN, C_MEID, C_Project, C_Station, C_Line, "
                               "C_Workstation, C_Start, C_End, C_StartMs, C_Result, C_FailStep, C_ErrCode, C_Version) "
                               "SELECT ?, ?, ?, ?, CAST(? AS int), ?, ?, CAST(? AS timestamp), CAST(? AS "
                               "timestamp), CAST(? AS bigint), ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM "
                               "\"Cycles_DE\"\"MO]\" WHERE C_ID = ?)",
                               0),
              0u)
        << pg[1].text;
    // Fourteen columns, then C_ID once more for the NOT EXISTS test at index 14.
    ASSERT_EQ(pg[1].values.size(), 15u);
    EXPECT_EQ(pg[1].values[1], "12'AF");
    EXPECT_EQ(pg[1].values[7], "2026-01-01 00:00:00");
    EXPECT_EQ(pg[1].values[11], "Off current test (500 u) ErrCode=ES03");
    EXPECT_EQ(pg[1].values[12], "ES03");
    EXPECT_EQ(pg[1].values[14], id);

    // The others take each value as its column's type.
    const std::vector<ValuedStatement> lite = CycleRowStatements(Dialect::kSqlite, Record());
    EXPECT_EQ(lite[0].text.find("CAST"), std::string::npos) << lite[0].text;
    EXPECT_EQ(lite[0].values, pg[0].values);
    const std::vector<ValuedStatement> ms = CycleRowStatements(Dialect::kSqlServer, Record());
    // Inside SQL Server's brackets only the closing bracket is doubled; the double quote stays
    // single.
    EXPECT_EQ(ms[1].text.rfind("INSERT INTO [Cycles_DE\"MO]]] (C_ID,", 0), 0u) << ms[1].text;
    // With the T between date and time, SQL Server reads the value the same way under any date
    // format of the session.
    EXPECT_EQ(ms[1].values[7], "2026-01-01T00:00:00");

    CycleRecord passed = Record();
    // Removes the only step that failed and the only one measured, so the cycle's row is the sole
    // statement left, at index 0.
    passed.steps.pop_back();
    passed.passed = true;
    const std::vector<ValuedStatement> none = CycleRowStatements(Dialect::kSqlite, passed);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].values[11], std::nullopt) << "no failing step";
    EXPECT_EQ(none[0].values[12], std::nullopt);
}

TEST(CycleStatements, TablesAndIndexesAreMadeOnlyWhereMissing)
{
    const std::vector<std::string> lite = CycleTableStatements(Dialect::kSqlite, "DEMO");
    // Each table comes before its indexes, which could not be made without it: cycles at 0,
    // measurements at 3.
    ASSERT_EQ(lite.size(), 7u);
    EXPECT_EQ(lite[0].rfind("CREATE TABLE IF NOT EXISTS \"Cycles_DEMO\" (C_ID nvarchar(32), ", 0), 0u) << lite[0];
    EXPECT_NE(lite[0].find("PRIMARY KEY (C_ID)"), std::string::npos);
    EXPECT_EQ(lite[1], "CREATE INDEX IF NOT EXISTS \"Cycles_DEMO_C_End\" ON \"Cycles_DEMO\" (C_End)");
    EXPECT_EQ(lite[5], "CREATE INDEX IF NOT EXISTS \"Measurements_DEMO_X_SN\" ON \"Measurements_DEMO\" (X_SN)");
    EXPECT_EQ(lite[6],
              "CREATE INDEX IF NOT EXISTS \"Cycles_DEMO_C_SN_C_StartMs\" ON \"Cycles_DEMO\" (C_SN, C_StartMs, C_ID)");
    const std::vector<std::string> pg = CycleTableStatements(Dialect::kPostgresql, "DEMO");
    // The column types match the casts in the PostgreSQL row statements.
    EXPECT_NE(pg[3].find("X_Value double precision"), std::string::npos) << pg[3];
    EXPECT_NE(pg[3].find("X_Datetime timestamp"), std::string::npos) << pg[3];
    const std::vector<std::string> ms = CycleTableStatements(Dialect::kSqlServer, "DEMO");
    // OBJECT_ID takes the quoted name: it reads a bare name with a dot as a schema's table.
    EXPECT_EQ(ms[0].rfind("IF OBJECT_ID('[Cycles_DEMO]', 'U') IS NULL CREATE TABLE [Cycles_DEMO] (", 0), 0u) << ms[0];
    // Index names are unique only within a table on SQL Server, so the check also compares
    // object_id. The name is compared without brackets, as sys.indexes stores it.
    EXPECT_EQ(ms[2].rfind("IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'Cycles_DEMO_C_SN' AND object_id = "
                          "OBJECT_ID('[Cycles_DEMO]')) CREATE INDEX [Cycles_DEMO_C_SN] ON [Cycles_DEMO] (C_SN)",
                          0),
              0u)
        << ms[2];
}

} // namespace
