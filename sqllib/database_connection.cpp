// Connecting, disconnecting and the statement runner.
#include "connection_target.h"
#include "database_session.h"
#include "library_state.h"
#include "odbc_error.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <new>

namespace {

int loginTimeoutSeconds = 10;

std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

// The folder of the running program, where a relative SQLite file lies.
std::string ProgramFolder()
{
    char path[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string folder(path, static_cast<std::size_t>(n));
    std::size_t slash = folder.rfind('/');
    return slash == 0 ? "/" : slash == std::string::npos ? "." : folder.substr(0, slash);
}

int ConnectFailed()
{
    ShowError();
    return 80;
}

} // namespace

void SetLoginTimeout(int seconds)
{
    loginTimeoutSeconds = seconds;
}

int ConnectDatabase(const char* serverName, const char* database, const char* userId, const char* password)
{
    // A connection still open is replaced whatever this call gives: close it first, so
    // that it holds no lock on the database meanwhile.
    TakeCurrentConnection().reset();
    hdbc = 0;

    Login login{Text(database), Text(userId), Text(password)};
    std::string server = Text(serverName);
    std::string link;
    if (!FormatLinkString(login, server, link)) {
        SetLastDatabaseError("The connection settings (server, database, login and password) are too long");
        return ConnectFailed();
    }
    std::memcpy(linkstr, link.c_str(), link.size() + 1);

    ConnectTarget target = ParseServerName(server);
    if (target.place.empty()) {
        SetLastDatabaseError(std::string("ServerName names no ") + DatabaseKindName(target.kind) + " database");
        return ConnectFailed();
    }
    if (std::string refusal = RefusedSetting(target, login); !refusal.empty()) {
        SetLastDatabaseError(std::move(refusal));
        return ConnectFailed();
    }
    auto env = OdbcEnvironment::Create();
    if (!env) return ConnectFailed();
    std::string driver;
    if (target.kind != DatabaseKind::kDataSource) {
        auto drivers = env->Drivers();
        if (!drivers) return ConnectFailed();
        driver = ChooseDriver(target.kind, *drivers);
        if (driver.empty()) {
            SetLastDatabaseError(std::string("No ODBC driver for ") + DatabaseKindName(target.kind) + " is installed");
            return ConnectFailed();
        }
    }
    const std::string programFolder = ProgramFolder();
    std::string sqliteFile;
    if (target.kind == DatabaseKind::kSqlite) {
        sqliteFile = SqliteFilePath(target, programFolder);
        // A connection opened on a read-only file stays read-only once the file is not.
        if (std::string refusal = UnwritableDatabaseFile(sqliteFile); !refusal.empty()) {
            SetLastDatabaseError(std::move(refusal));
            return ConnectFailed();
        }
    }
    std::string connectionString = OdbcConnectionString(target, driver, login, programFolder, loginTimeoutSeconds);
    auto connection = OdbcConnection::Open(std::move(env), connectionString, loginTimeoutSeconds);
    if (!connection) {
        ScrubLastDatabaseError(connectionString);
        ScrubLastDatabaseError(login.password);
        return ConnectFailed();
    }
    // Without the database's name the library cannot speak its dialect.
    auto dbms = connection->DbmsName();
    if (!dbms) return ConnectFailed();
    Dialect dialect = DialectOfDbms(*dbms);
    SetCurrentConnection(std::move(connection), dialect, {connectionString, login.password, loginTimeoutSeconds});
    if (!sqliteFile.empty()) {
        DatabaseFile file;
        file.Watch(sqliteFile);
        WatchDatabaseFile(std::move(file));
    }
    static int lastConnection = 0;
    lastConnection = lastConnection == INT_MAX ? 1 : lastConnection + 1;
    hdbc = lastConnection;
    return 0;
}

int DisconnectDatabase()
{
    std::unique_ptr<OdbcConnection> connection = TakeCurrentConnection();
    if (!connection) {
        SetLastDatabaseError("Not connected to the database");
        resCode = -1;
    } else {
        resCode = connection->Disconnect() ? 0 : -1;
    }
    if (resCode != 0) {
        ShowError();
        return 81;
    }
    return 0;
}

int RunStatement(const char* statement)
{
    std::string copy;
    try {
        copy = Text(statement);
    } catch (const std::bad_alloc&) {
        return 94;
    }
    OpenStatement s;
    if (!s.Open() || !s->ExecuteDirect(copy)) {
        ShowError();
        return -1;
    }
    s.Release();
    return 0;
}
