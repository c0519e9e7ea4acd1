// The test databases, the recorded boxes and the silent server.
#include "database_fixture.h"

#include "connection_target.h"
#include "database_session.h"
#include "library_state.h"
#include "odbc_error.h"
#include "odbc_layer.h"
#include "scripted_odbc.h"
#include "sql_quoting.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// Gives each test a throwaway database and records the library's message boxes. SetUp chooses the
// target by the test's parameter, a file in a new temporary folder or a database created over a
// separate administrative connection, and leaves connecting to the test. Column works on the
// library's current connection, so it needs a successful Connect first. TearDown ends that
// connection before it drops the database and deletes the folder. The box list lives as long as
// the process, so SetUp empties it.
extern "C" __attribute__((visibility("default"))) void StationMessageBox(const char* title, const char* text)
{
    Boxes().push_back(std::string(title) + " / " + text);
}

std::vector<std::string>& Boxes()
{
    static std::vector<std::string> boxes;
    return boxes;
}

SilentServer::SilentServer()
{
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname below reads back which one.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // Nothing calls accept: the kernel completes the handshake for a waiting connection, so a
    // client is connected and then waits for an answer in vain.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "no silent server";
        return;
    }
    port_ = ntohs(address.sin_port);
}

SilentServer::~SilentServer()
{
    if (fd_ >= 0) close(fd_);
}

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Runs one statement on a connection of the test's own, outside the library.
bool AdminStatement(const std::string& connectionString, const std::string& statement)
{
    auto env = OdbcEnvironment::Create();
    if (!env) return false;
    auto connection = OdbcConnection::Open(std::move(env), connectionString, 10);
    if (!connection) return false;
    // Declared after the connection, so it is destroyed before it.
    auto s = OdbcStatement::Create(*connection);
    return s && s->ExecuteDirect(statement);
}

std::string PostgresqlDriver()
{
    auto env = OdbcEnvironment::Create();
    auto drivers = env ? env->Drivers() : std::nullopt;
    return drivers ? ChooseDriver(DatabaseKind::kPostgresql, *drivers) : "";
}

} // namespace

std::string BackendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::kSqlite ? "SQLite" : "PostgreSQL";
}

void DatabaseTest::SetUp()
{
    Boxes().clear();
    ASSERT_NE(Odbc(), nullptr) << "the ODBC driver manager libodbc.so.2 is not installed";
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/meid-sql-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    ScriptedOdbc::Install();
    SetLoginTimeout(10);
    if (GetParam() == Backend::kSqlite) {
        server = "sqlite:" + folder + "/line.db";
        return;
    }
    std::string named = Env("MEID_TEST_POSTGRESQL");
    if (named.empty()) {
        // FAIL returns from SetUp, so the skip below is not reached.
        if (Env("MEID_TEST_REQUIRE_POSTGRESQL") == "1") FAIL() << "the test PostgreSQL server is missing";
        GTEST_SKIP() << "no test PostgreSQL server (MEID_TEST_POSTGRESQL host:port)";
    }
    ConnectTarget target = ParseServerName("postgresql:" + named);
    host = target.place;
    port = target.port;
    user = Env("MEID_TEST_POSTGRESQL_USER");
    password = Env("MEID_TEST_POSTGRESQL_PASSWORD");
    static int count = 0;
    // Process id and counter keep names apart: in process 4711 the first is meid_t_4711_1, the
    // second meid_t_4711_2, and a test process running beside it has another id.
    database = "meid_t_" + std::to_string(getpid()) + "_" + std::to_string(++count);
    server = "postgresql:" + named;
    // The new database does not exist yet, and a session cannot drop the database it is in, so
    // both statements run from "postgres".
    adminConnection_ = OdbcConnectionString(target, PostgresqlDriver(), {"postgres", user, password}, "/", 10);
    ASSERT_TRUE(AdminStatement(adminConnection_, "CREATE DATABASE " + database)) << LastDatabaseError();
}

void DatabaseTest::TearDown()
{
    TakeCurrentConnection().reset();
    // Empty for SQLite and when SetUp ended early; googletest runs TearDown in those cases too.
    if (!adminConnection_.empty()) {
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail.
        EXPECT_TRUE(AdminStatement(adminConnection_, "DROP DATABASE " + database + " WITH (FORCE)"))
            << LastDatabaseError();
    }
    ScriptedOdbc::Remove();
    if (!folder.empty()) std::filesystem::remove_all(folder);
}

int DatabaseTest::Connect()
{
    return ConnectDatabase(server.c_str(), database.c_str(), user.c_str(), password.c_str());
}

std::vector<std::string> DatabaseTest::Column(const std::string& query)
{
    std::vector<std::string> values;
    OdbcConnection* connection = CurrentConnection();
    if (connection == nullptr) {
        ADD_FAILURE() << "not connected";
        return values;
    }
    auto s = OdbcStatement::Create(*connection);
    if (!s || !s->ExecuteDirect(query)) {
        ADD_FAILURE() << query << ": " << LastDatabaseError();
        return values;
    }
    char text[512] = {};
    int status = 0;
    // Bound once, before the loop: each fetch overwrites the same buffer, so the text is copied
    // out before the next one.
    s->BindColumnText(1, sizeof text, text, &status);
    int n = s->NumberOfRecords();
    for (int i = 1; i <= n; ++i) {
        EXPECT_TRUE(s->FetchRecord(i));
        values.emplace_back(text);
    }
    return values;
}

std::set<std::string> DatabaseTest::Tables()
{
    auto names = Column(GetParam() == Backend::kSqlite
                            ? "SELECT name FROM sqlite_master WHERE type = 'table'"
                            : "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()");
    return {names.begin(), names.end()};
}

std::string DatabaseTest::Quoted(const std::string& name) const
{
    return QuoteIdentifier(GetParam() == Backend::kSqlite ? Dialect::kSqlite : Dialect::kPostgresql, name);
}

int KeptStatements()
{
    // Asking for the connection records "Not connected" when there is none: the test's
    // own error stays.
    const std::string error = LastDatabaseError();
    const OdbcConnection* connection = CurrentConnection();
    SetLastDatabaseError(error);
    // Zero without a connection, so comparing it with the count of open statements also works
    // after a disconnect.
    return connection != nullptr ? static_cast<int>(connection->KeptStatements()) : 0;
}
