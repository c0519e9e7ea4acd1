// A connection lost while the process keeps running: the database server goes away and
// comes back. The statement that meets the lost connection fails with the driver's box;
// while the server is away each operation says that the database cannot be reached; once
// it is back the next operation works on a connection opened again, without SQLConnect.
#include "sqllib.h"

#include "database_fixture.h"
#include "own_postgresql.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using ::testing::HasSubstr;
using ::testing::SizeIs;

namespace {

TEST(LostConnection, TheNextOperationAfterTheServerCameBackWorks)
{
    OwnPostgresql server;
    if (!server.Running()) {
        if (std::getenv("MEID_TEST_REQUIRE_POSTGRESQL") != nullptr) FAIL() << server.Error();
        GTEST_SKIP() << server.Error();
    }
    const std::string name = "postgresql:" + server.Address();
    ASSERT_EQ(SQLConnect(name.c_str(), "postgres", server.User().c_str(), server.Password().c_str()), SQLLIB_OK);
    ASSERT_EQ(SQL_RunSQLInstance("CREATE TABLE counted (n integer)"), SQLLIB_OK);

    ASSERT_EQ(server.Halt(), "");
    Boxes().clear();
    EXPECT_EQ(SQL_RunSQLInstance("INSERT INTO counted VALUES (1)"), SQLLIB_FAILED);
    EXPECT_EQ(SQL_RunSQLInstance("INSERT INTO counted VALUES (2)"), SQLLIB_FAILED);
    ASSERT_THAT(Boxes(), SizeIs(2));
    EXPECT_THAT(Boxes()[0], HasSubstr("Database Error / "));
    EXPECT_THAT(Boxes()[1], HasSubstr("Database Error / The database cannot be reached"));
    EXPECT_THAT(Boxes()[1], ::testing::Not(HasSubstr(server.Password())));

    ASSERT_EQ(server.Restart(), "");
    Boxes().clear();
    EXPECT_EQ(SQL_RunSQLInstance("INSERT INTO counted VALUES (3)"), SQLLIB_OK);
    EXPECT_EQ(SQL_RunSQLInstance("INSERT INTO counted VALUES (4)"), SQLLIB_OK);
    EXPECT_THAT(Boxes(), SizeIs(0));
    SQLDisConnect();
}

// A server restarted while the program was idle: the next operation, the first of a
// station's next cycle, finds the connection lost before its own statement and works on a
// connection opened again; the station's first cycle after maintenance does not fail.
TEST(LostConnection, FirstOperationAfterARestartWhileIdleWorks)
{
    OwnPostgresql server;
    if (!server.Running()) {
        if (std::getenv("MEID_TEST_REQUIRE_POSTGRESQL") != nullptr) FAIL() << server.Error();
        GTEST_SKIP() << server.Error();
    }
    const std::string name = "postgresql:" + server.Address();
    ASSERT_EQ(SQLConnect(name.c_str(), "postgres", server.User().c_str(), server.Password().c_str()), SQLLIB_OK);
    ASSERT_EQ(SQL_RunSQLInstance("CREATE TABLE counted (n integer)"), SQLLIB_OK);
    for (int restart = 1; restart <= 2; ++restart) {
        SCOPED_TRACE(restart);
        ASSERT_EQ(server.Halt(), "");
        ASSERT_EQ(server.Restart(), "");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Boxes().clear();
        EXPECT_EQ(SQL_RunSQLInstance("INSERT INTO counted VALUES (1)"), SQLLIB_OK);
        EXPECT_THAT(Boxes(), SizeIs(0));
    }
    SQLDisConnect();
}

} // namespace
