// ServerName odbc:<name>: a data source of the ODBC configuration (here a user's odbc.ini
// of the test's own, named by ODBCINI) of each installed driver. The name reaches each
// driver as it reads it; a data source that lands on a temporary or empty SQLite database
// is refused, for nothing written there would reach the line's.
#include "sqllib.h"

#include "database_fixture.h"
#include "library_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class DataSourceTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
    }
    void TearDown() override
    {
        ::unsetenv("ODBCINI");
        DatabaseTest::TearDown();
    }

    // Writes a data source with the lines given, for the driver of the backend, into an
    // odbc.ini of its own (the driver manager keeps what it read of one), under a name of its
    // own; returns its ServerName.
    std::string WriteDataSource(const std::string& lines)
    {
        static int written = 0;
        const std::string name = "Line" + std::to_string(++written);
        const std::string ini = folder + "/odbc-" + name + ".ini";
        ::setenv("ODBCINI", ini.c_str(), 1);
        std::ofstream out(ini);
        out << "[" << name << "]\nDriver = " << (GetParam() == Backend::kSqlite ? "SQLite3" : "PostgreSQL ANSI") << "\n"
            << lines;
        return "odbc:" + name;
    }

    static int Allocate16()
    {
        char start[16] = "A2000000000001";
        char end[16] = "A2000000000010";
        return SQLAllocateMEID(start, end, "P1", "W1");
    }
};

// The SQLite driver keeps what it reads of a data source's settings for the rest of the
// process, which the leak check here would report: its data sources are tested through
// the pool tool, a process of its own (tools/meid-pool/tests/pool_tool_test.sh).
class PostgresqlDataSourceTest : public DataSourceTest {};

TEST_P(PostgresqlDataSourceTest, ReachesTheDatabaseItNames)
{
    const std::string name =
        WriteDataSource("Servername = " + host + "\nPort = " + port + "\nDatabase = " + database + "\n");
    ASSERT_EQ(SQLConnect(name.c_str(), database.c_str(), user.c_str(), password.c_str()), SQLLIB_OK)
        << (Boxes().empty() ? "" : Boxes().back());
    ASSERT_EQ(SQL_CreateTable("P1"), SQLLIB_OK);
    ASSERT_EQ(Allocate16(), SQLLIB_OK);
    SQLDisConnect();
    // The MEIDs are in the database the data source names.
    ASSERT_EQ(Connect(), SQLLIB_OK);
    EXPECT_THAT(Column("SELECT COUNT(*) FROM " + Quoted("MEIDBlock_P1")), ElementsAre("16"));
    EXPECT_THAT(Boxes(), ::testing::IsEmpty());
}

TEST_P(DataSourceTest, NameThatCannotBePassedSafelyIsRefused)
{
    WriteDataSource("");
    for (const char* name :
         {"odbc:Line1;Database=/tmp/x.db", "odbc:{Line1}", "odbc:[Line1]", "odbc: Line1", "odbc:a=b"}) {
        SCOPED_TRACE(name);
        Boxes().clear();
        EXPECT_EQ(SQLConnect(name, "", "", ""), SQLLIB_CONNECT_FAILED);
        EXPECT_THAT(Boxes(), ElementsAre(HasSubstr("The data source name of the ServerName setting may not hold")));
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, PostgresqlDataSourceTest, ::testing::Values(Backend::kPostgresql), BackendName);
INSTANTIATE_TEST_SUITE_P(Databases, DataSourceTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql),
                         BackendName);

} // namespace
