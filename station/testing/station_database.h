// The production database of the tests that run whole stations against a real one: a fresh
// SQLite file in a short folder of the test's own, or the database "REVEZA" with a login of
// the station's own on the test PostgreSQL server named by MEID_TEST_POSTGRESQL (host:port,
// with MEID_TEST_POSTGRESQL_USER and MEID_TEST_POSTGRESQL_PASSWORD). Without that server the
// PostgreSQL cases are skipped, unless MEID_TEST_REQUIRE_POSTGRESQL is 1 (the test command),
// where they fail.
#pragma once

#include <string>

enum class Backend { kSqlite, kPostgresql };

// Held while a test sets its database up: on one PostgreSQL server the tests of other
// processes make the same login, database and shared tables, and two creations of one
// table at the same moment would clash.
class SetUpLock {
public:
    SetUpLock();
    ~SetUpLock();
    SetUpLock(const SetUpLock&) = delete;
    SetUpLock& operator=(const SetUpLock&) = delete;

private:
    int fd_;
};

// The settings a station reaches the database with.
struct StationDatabase {
    std::string server; // ServerName
    std::string user;
    std::string password;
    std::string sqliteFolder; // removed by the destructor
    ~StationDatabase();
};

// Makes the database ready for the station, under a SetUpLock the caller holds; empty, or
// what went wrong.
std::string SetUpStationDatabase(Backend backend, StationDatabase& database);
// The same on the PostgreSQL server at address (host:port) with its superuser's login.
std::string SetUpPostgresqlDatabase(const std::string& address, const std::string& superuser,
                                    const std::string& password, StationDatabase& database);
// The same for a test: skips or fails the running test (check with HasFatalFailure and
// IsSkipped) when it cannot.
void PrepareStationDatabase(Backend backend, StationDatabase& database);
