// A real SQL Server, when one is named to the test: MEID_TEST_SQLSERVER is its ServerName
// (host, host\instance or host,port), with MEID_TEST_SQLSERVER_DATABASE,
// MEID_TEST_SQLSERVER_USER and MEID_TEST_SQLSERVER_PASSWORD. Skipped otherwise; the
// statements of the SQL Server dialect are checked without a server in pure_test.cpp.
#include "sqllib.h"

#include "database_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

TEST(SqlServerTest, CreatesAProductsTablesOnceOnly)
{
    const std::string server = Env("MEID_TEST_SQLSERVER");
    if (server.empty()) GTEST_SKIP() << "no SQL Server named (MEID_TEST_SQLSERVER)";
    Boxes().clear();
    ASSERT_EQ(SQLConnect(server.c_str(), Env("MEID_TEST_SQLSERVER_DATABASE").c_str(),
                         Env("MEID_TEST_SQLSERVER_USER").c_str(), Env("MEID_TEST_SQLSERVER_PASSWORD").c_str()),
              SQLLIB_OK)
        << (Boxes().empty() ? "" : Boxes()[0]);
    const std::string product = "T]'" + std::to_string(getpid());
    std::string quoted = product;
    for (std::size_t at = quoted.find(']'); at != std::string::npos; at = quoted.find(']', at + 2))
        quoted.insert(at, "]");
    EXPECT_EQ(SQL_CreateTable(product.c_str()), SQLLIB_OK);
    EXPECT_EQ(SQL_CreateTable(product.c_str()), SQLLIB_OK);
    for (const char* table : {"[WorkOrders]", "[Projects]", "[BlockInfo]"})
        EXPECT_EQ(SQL_RunSQLInstance((std::string("SELECT * FROM ") + table).c_str()), SQLLIB_OK) << table;
    // The duplicate check's catalogue query and its lookups over every product's tables.
    char meid[16] = "A1000000000001";
    char serial[20] = "SN1";
    EXPECT_EQ(SQLCheckDuplicate(meid, serial, product.c_str()), 0);
    for (const char* base : {"Project_", "MEIDBlock_"}) {
        const std::string table = "[" + std::string(base) + quoted + "]";
        EXPECT_EQ(SQL_RunSQLInstance(("SELECT M_SN FROM " + table).c_str()), SQLLIB_OK) << table;
        EXPECT_EQ(SQL_RunSQLInstance(("DROP TABLE " + table).c_str()), SQLLIB_OK) << table;
    }
    EXPECT_EQ(SQLDisConnect(), SQLLIB_OK);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

} // namespace
