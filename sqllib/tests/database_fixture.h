// The databases the library's tests run on: a fresh SQLite file, and a fresh database on
// the PostgreSQL server named by MEID_TEST_POSTGRESQL (host:port, with
// MEID_TEST_POSTGRESQL_USER and MEID_TEST_POSTGRESQL_PASSWORD). Without that server the
// PostgreSQL cases are skipped, unless MEID_TEST_REQUIRE_POSTGRESQL is 1 (the test
// command), where they fail. The library's boxes are recorded, and the scripted ODBC
// table serves every call. Free of ODBC declarations, like the library's own interface.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

enum class Backend { kSqlite, kPostgresql };

// The boxes shown so far, as "title / text".
std::vector<std::string>& Boxes();

// A TCP socket on a free loopback port that takes connections and never answers.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class DatabaseTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    void TearDown() override;

    int Connect();
    // The tables of the database, by the catalogue.
    std::set<std::string> Tables();
    // The first column of each row of query on the library's connection, as text.
    std::vector<std::string> Column(const std::string& query);
    // A table name quoted for the database.
    std::string Quoted(const std::string& name) const;

    std::string folder;   // the test's own temporary folder
    std::string server;   // ServerName
    std::string database; // DataBase
    std::string user;
    std::string password;
    std::string host; // PostgreSQL: host and port
    std::string port;

private:
    std::string adminConnection_;
};

// The statements the open connection keeps prepared for their next use: beside them no
// statement may stay open once an operation has returned.
int KeptStatements();

std::string BackendName(const ::testing::TestParamInfo<Backend>& info);
