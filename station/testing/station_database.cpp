// The production database of the whole-station tests; see station_database.h.
#include "station_database.h"

#include "sql_quoting.h"
#include "sqllib.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

SetUpLock::SetUpLock() : fd_(open("/tmp/meid-database-write-test.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666))
{
    if (fd_ >= 0) flock(fd_, LOCK_EX);
}

SetUpLock::~SetUpLock()
{
    if (fd_ >= 0) close(fd_);
}

StationDatabase::~StationDatabase()
{
    if (!sqliteFolder.empty()) std::filesystem::remove_all(sqliteFolder);
}

std::string SetUpStationDatabase(Backend backend, StationDatabase& database)
{
    if (backend == Backend::kSqlite) {
        // ServerName holds at most 35 characters: a short folder of the caller's own.
        char pattern[] = "/tmp/mw.XXXXXX";
        if (mkdtemp(pattern) == nullptr) return "no folder for the SQLite file";
        database.sqliteFolder = pattern;
        database.server = "sqlite:" + database.sqliteFolder + "/l.db";
        return {};
    }
    const std::string named = Env("MEID_TEST_POSTGRESQL");
    if (named.empty()) return "no test PostgreSQL server (MEID_TEST_POSTGRESQL host:port)";
    return SetUpPostgresqlDatabase(named, Env("MEID_TEST_POSTGRESQL_USER"), Env("MEID_TEST_POSTGRESQL_PASSWORD"),
                                   database);
}

std::string SetUpPostgresqlDatabase(const std::string& address, const std::string& superuser,
                                    const std::string& password, StationDatabase& database)
{
    database.server = "postgresql:" + address;
    // The station's database, made by the first caller that finds it missing, and a login
    // of the caller's own whose tables lie in a schema of its own: an MEID is one handset's
    // across every pool of a database, and tests that run at once fill their pools with
    // the same MEIDs. The station keeps a password of at most 15 characters.
    static int logins = 0;
    database.user = "station_" + std::to_string(::getpid()) + "_" + std::to_string(++logins);
    database.password = "station-pw";
    if (SQLConnect(database.server.c_str(), "postgres", superuser.c_str(), password.c_str()) != SQLLIB_OK)
        return "cannot connect to the PostgreSQL server " + address;
    const bool made =
        SQL_RunSQLInstance(
            ("CREATE ROLE " + database.user + " LOGIN PASSWORD " + TextLiteral(database.password)).c_str()) ==
        SQLLIB_OK;
    SQL_RunSQLInstance("CREATE DATABASE \"REVEZA\"");
    SQLDisConnect();
    if (!made) return "cannot make the login " + database.user;
    if (SQLConnect(database.server.c_str(), "REVEZA", superuser.c_str(), password.c_str()) != SQLLIB_OK)
        return "cannot connect to the database REVEZA";
    const bool schema =
        SQL_RunSQLInstance(("CREATE SCHEMA " + database.user + " AUTHORIZATION " + database.user).c_str()) ==
            SQLLIB_OK &&
        SQL_RunSQLInstance(
            ("ALTER ROLE " + database.user + " IN DATABASE \"REVEZA\" SET search_path = " + database.user).c_str()) ==
            SQLLIB_OK;
    SQLDisConnect();
    return schema ? std::string() : "cannot make the schema of " + database.user;
}

void PrepareStationDatabase(Backend backend, StationDatabase& database)
{
    if (backend == Backend::kPostgresql && Env("MEID_TEST_POSTGRESQL").empty()) {
        if (Env("MEID_TEST_REQUIRE_POSTGRESQL") == "1") FAIL() << "the test PostgreSQL server is missing";
        GTEST_SKIP() << "no test PostgreSQL server (MEID_TEST_POSTGRESQL host:port)";
    }
    ASSERT_EQ(SetUpStationDatabase(backend, database), "");
}
