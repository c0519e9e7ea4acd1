// The station's own statements through ServerName odbc:<name>, a data source of each
// installed driver (psqlODBC on the test PostgreSQL server, the SQLite driver on a file) in
// an odbc.ini of the test's own: the station speaks the dialect the library found in the
// driver's DBMS name, so the statements of a cycle (pool status, in use already,
// reservation, production record, the cycle tables and their rows, the yield) run there as
// on sqlite: and postgresql:.
#include "connected_dialect.h"
#include "cycle_json.h"
#include "cycle_statements.h"
#include "database_records.h"
#include "meid_text.h"
#include "sql_tables.h"
#include "sqllib.h"
#include "station_database.h"
#include "station_statements.h"

#include <gtest/gtest.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Meid15(const std::string& meid)
{
    return Meid::FromText(meid).value().Text();
}

class DataSourceStatementsTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        const SetUpLock lock;
        PrepareStationDatabase(GetParam(), database_);
        if (HasFatalFailure() || IsSkipped()) return;
        // The tables and the pool, made through the ServerName of the backend's own form; the
        // SQLite driver refuses a data source on a file that is not there yet.
        ASSERT_EQ(SQLConnect(database_.server.c_str(), "REVEZA", database_.user.c_str(), database_.password.c_str()),
                  SQLLIB_OK);
        ASSERT_EQ(SQL_CreateTable(product_.c_str()), SQLLIB_OK);
        char start[16] = "A0000000700001";
        char end[16] = "A0000000700004";
        ASSERT_EQ(SQLAllocateMEID(start, end, product_.c_str(), "WO1"), SQLLIB_OK);
        SQLDisConnect();
        dataSource_ = WriteDataSource();
    }

    void TearDown() override
    {
        if (SQL_GetDialect() != SQLLIB_DIALECT_NONE) SQLDisConnect();
        ::unsetenv("ODBCINI");
        if (!ini_.empty()) std::remove(ini_.c_str());
    }

    // A data source for the backend's driver reaching the same database, in an odbc.ini and
    // under a name of its own (the driver manager keeps what it read of one); its ServerName.
    std::string WriteDataSource()
    {
        const std::string name = GetParam() == Backend::kSqlite ? "LineSQLite" : "LinePostgreSQL";
        ini_ = "/tmp/meid-odbc-" + std::to_string(::getpid()) + "-" + name + ".ini";
        std::ofstream out(ini_);
        if (GetParam() == Backend::kSqlite) {
            out << "[" << name << "]\nDriver = SQLite3\nDatabase = " << database_.server.substr(7) << "\n";
        } else {
            const std::string address = database_.server.substr(11);
            const std::size_t colon = address.rfind(':');
            out << "[" << name << "]\nDriver = PostgreSQL ANSI\nServername = " << address.substr(0, colon)
                << "\nPort = " << address.substr(colon + 1) << "\nDatabase = REVEZA\n";
        }
        ::setenv("ODBCINI", ini_.c_str(), 1);
        return "odbc:" + name;
    }

    static void Run(const std::string& statement)
    {
        EXPECT_EQ(SQL_RunSQLInstance(statement.c_str()), SQLLIB_OK) << statement;
    }

    static void Run(const ValuedStatement& statement) { EXPECT_EQ(RunValuedStatement(statement), 0) << statement.text; }

    // The pool's MEIDs at status (their fourteen digits), through the library's query, which
    // gives the record of the index asked for and the number found.
    std::vector<std::string> PoolAt(PoolStatus status) const
    {
        const std::string condition = "WHERE " + PoolStatusIs(status) + " ORDER BY M_MEID";
        std::vector<std::string> meids;
        int found = 0;
        for (int i = 1; i == 1 || i <= found; ++i) {
            MEIDBlockRecord row{};
            EXPECT_EQ(SQL_GetMEIDBlockFromSQL(product_.c_str(), condition.c_str(), &row, i, &found), SQLLIB_OK);
            if (found == 0) break;
            meids.emplace_back(row.M_MEID);
        }
        return meids;
    }

    StationDatabase database_;
    // Quotes of both kinds in the product's name, which enters every table's name.
    std::string product_ = "DS\"" + std::to_string(::getpid()) + "'";
    std::string ini_;
    std::string dataSource_;
};

TEST_P(DataSourceStatementsTest, CycleStatementsRunInTheDialectOfTheDriver)
{
    {
#ifdef __SANITIZE_ADDRESS__
        // The SQLite driver keeps what it read of a data source for the rest of the process.
        const __lsan::ScopedDisabler driverKeepsTheDataSource;
#endif
        ASSERT_EQ(SQLConnect(dataSource_.c_str(), "REVEZA", database_.user.c_str(), database_.password.c_str()),
                  SQLLIB_OK);
    }
    const Dialect dialect = ConnectedDialect();
    EXPECT_EQ(dialect, GetParam() == Backend::kSqlite ? Dialect::kSqlite : Dialect::kPostgresql);

    const std::string taken = Meid15("A0000000700001");
    const std::string inUse = Meid15("A0000000700002");
    const std::string scanned = Meid15("A0000000700003");
    std::tm now{};
    ASSERT_NE(strptime("2026-12-26 03:04:05", "%Y-%m-%d %H:%M:%S", &now), nullptr);

    // An allocated handset: taken, recorded, produced; another MEID found in a handset. The
    // status goes through the station's own calls, which take the dialect themselves.
    EXPECT_EQ(SetMEIDStat(taken.c_str(), product_.c_str(), kPoolTaken), 0);
    Run(ProductionRecordStatement(dialect, product_, taken, "SN1", now));
    EXPECT_EQ(SetMEIDStat(taken.c_str(), product_.c_str(), kPoolProduced), 0);
    EXPECT_EQ(MarkMEIDInUse(inUse.c_str(), product_.c_str(), "SN2", true), 0);
    EXPECT_EQ(PoolAt(kPoolProduced), std::vector<std::string>{taken.substr(0, 14)});
    EXPECT_EQ(PoolAt(kPoolInUse), std::vector<std::string>{inUse.substr(0, 14)});
    EXPECT_EQ(PoolAt(kPoolFree).size(), 2u);
    char meid[16] = {};
    char sn[51] = "SN1";
    std::snprintf(meid, sizeof meid, "%s", taken.c_str());
    EXPECT_EQ(SQLCheckDuplicate(meid, sn, product_.c_str()), SQLLIB_NOT_ERROR) << "recorded with its handset";

    // A scanned MEID reserved for its handset is another handset's duplicate.
    Run(ReserveStatement(dialect, product_, scanned, "SN3", "12-26-2026 03:04:05"));
    std::snprintf(meid, sizeof meid, "%s", scanned.c_str());
    std::snprintf(sn, sizeof sn, "%s", "SN4");
    EXPECT_NE(SQLCheckDuplicate(meid, sn, product_.c_str()), SQLLIB_OK) << "reserved for SN3";
    Run(UnreserveStatement(dialect, product_, scanned, "SN3"));
    std::snprintf(sn, sizeof sn, "%s", "SN4");
    EXPECT_EQ(SQLCheckDuplicate(meid, sn, product_.c_str()), SQLLIB_OK) << "the reservation is gone";

    // No rework table of the product: the catalogue's lookup answers with no row.
    MEIDBlockInfoRecord info{};
    int found = -1;
    EXPECT_EQ(SQL_GetMEIDBlockInfoFromSQL(ReworkTableCondition(dialect, product_).c_str(), &info, 1, &found),
              SQLLIB_OK);
    EXPECT_EQ(found, 0);

    // The cycle's rows, and the yield counted from them.
    for (const std::string& statement : CycleTableStatements(dialect, product_)) Run(statement);
    CycleRecord record;
    record.id = std::string(31, '0') + "1";
    record.serialNumber = "SN1";
    record.meid = taken;
    record.product = product_;
    record.station = 3;
    record.start = now;
    record.end = now;
    record.passed = true;
    CycleStep step;
    step.name = "Power on current test";
    step.passed = true;
    step.measurement = CycleMeasurement{"power-on current", 42.5, "mA", 20, 80};
    record.steps.push_back(step);
    for (const ValuedStatement& statement : CycleRowStatements(dialect, record)) Run(statement);
    std::tm midnight = now;
    midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
    found = 0;
    ASSERT_EQ(SQL_GetMEIDBlockInfoFromSQL(DayYieldCondition(dialect, product_, midnight).c_str(), &info, 1, &found),
              SQLLIB_OK);
    ASSERT_EQ(found, 1);
    EXPECT_STREQ(info.M_WO, "1");
    EXPECT_STREQ(info.M_Project, "1");
}

INSTANTIATE_TEST_SUITE_P(Databases, DataSourceStatementsTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql),
                         [](const auto& backend) {
                             return backend.param == Backend::kSqlite ? "SQLite" : "PostgreSQL";
                         });

} // namespace
