// The process-wide state of the library, ShowError and the statement holder.
#include "library_state.h"

#include "database_session.h"
#include "library_box.h"
#include "odbc_error.h"
#include "secret_memory.h"

#include <chrono>

int hdbc = 0;
int hdstmt = 0;
int resCode = 0;
// Out of core dumps: it holds the password.
char (&linkstr)[300] = *reinterpret_cast<char (*)[300]>(KeptFromDumps(300));

namespace {

struct Session {
    std::unique_ptr<OdbcConnection> connection;
    Dialect dialect = Dialect::kSqlServer;
    ConnectionLogin login;
    std::string unreachable;                               // why the lost connection could not be opened again
    DatabaseFile file;                                     // the SQLite file of the connection, when it has one
    std::string fileProblem;                               // what was wrong with it when the operation began
    OpenStatement* statement = nullptr;                    // the one numbered in hdstmt
    std::chrono::steady_clock::time_point lastOperation{}; // when the last operation began
    bool probe = false; // the operation's first statement is to be preceded by ServerAnswers
    int lastStatementNumber = 0;
};

// Goes when the library is unloaded or the process ends, and with it a connection still
// open and its handles.
Session& Current()
{
    static Session session;
    return session;
}

} // namespace

OdbcConnection* CurrentConnection()
{
    if (!Current().connection) SetLastDatabaseError("Not connected to the database");
    return Current().connection.get();
}

Dialect CurrentDialect()
{
    return Current().connection ? Current().dialect : Dialect::kSqlServer;
}

std::optional<Dialect> OpenConnectionDialect()
{
    if (!Current().connection) return std::nullopt;
    return Current().dialect;
}

void SetCurrentConnection(std::unique_ptr<OdbcConnection> connection, Dialect dialect, ConnectionLogin login)
{
    Current().connection = std::move(connection);
    Current().dialect = dialect;
    Current().login = std::move(login);
    Current().unreachable.clear();
    Current().file = DatabaseFile();
    Current().fileProblem.clear();
    Current().lastOperation = std::chrono::steady_clock::now();
    Current().probe = false;
    ForgetConnectionLoss();
}

void WatchDatabaseFile(DatabaseFile file)
{
    if (Current().connection && file.Watching()) Current().connection->QueueWriters(file.path());
    Current().file = std::move(file);
}

void CheckDatabaseFile()
{
    Session& s = Current();
    s.fileProblem = s.connection ? s.file.Problem() : std::string();
}

// Whether a connection to a database server still reaches it. A server that restarted or
// cut the connection while the program was idle is found only by the next statement sent:
// this one, which changes nothing, rather than the operation's first, which would fail.
bool ServerAnswers(const OdbcConnection& connection)
{
    auto probe = OdbcStatement::Create(connection);
    return probe && probe->ExecuteDirect("SELECT 1");
}

// Opens the lost connection again with its login; when that fails, the operations'
// statements fail with why until a later operation manages.
void Reopen(Session& s)
{
    auto env = OdbcEnvironment::Create();
    auto fresh =
        env ? OdbcConnection::Open(std::move(env), s.login.connectionString.Text(), s.login.loginTimeoutSeconds)
            : nullptr;
    if (!fresh) {
        ScrubLastDatabaseError(s.login.connectionString.Text());
        s.unreachable = "The database cannot be reached: its connection was lost and cannot be opened again\n" +
                        LastDatabaseError();
        return;
    }
    if (s.file.Watching()) fresh->QueueWriters(s.file.path());
    // The lost connection's handles go; the driver refuses to close it properly.
    s.connection = std::move(fresh);
    s.unreachable.clear();
    ForgetConnectionLoss();
    LogToStation("the lost connection to the database is open again");
}

void ReconnectIfLost()
{
    Session& s = Current();
    if (!s.connection) return;
    // Statements of one operation, or of operations in quick succession, follow each other
    // closely; the probe goes only after a pause, as before the first operation of a cycle,
    // and only when the operation sends a statement.
    constexpr auto kPause = std::chrono::milliseconds(200);
    const auto now = std::chrono::steady_clock::now();
    s.probe = now - s.lastOperation >= kPause && s.dialect != Dialect::kSqlite;
    s.lastOperation = now;
    if (ConnectionLost() || s.connection->Dead()) {
        s.probe = false;
        Reopen(s);
    }
}

std::unique_ptr<OdbcConnection> TakeCurrentConnection()
{
    Current().file = DatabaseFile();
    Current().fileProblem.clear();
    return std::move(Current().connection);
}

OdbcConnection* OpenStatement::Usable()
{
    Release();
    Session& s = Current();
    if (s.connection && s.probe && s.unreachable.empty()) {
        s.probe = false;
        if (!ServerAnswers(*s.connection) && ConnectionLost()) Reopen(s);
    }
    OdbcConnection* connection = CurrentConnection();
    if (connection == nullptr) return nullptr;
    if (!Current().unreachable.empty()) {
        SetLastDatabaseError(Current().unreachable);
        return nullptr;
    }
    if (!Current().fileProblem.empty()) {
        SetLastDatabaseError(Current().fileProblem);
        return nullptr;
    }
    return connection;
}

void OpenStatement::Number()
{
    Session& s = Current();
    // Numbers stay positive and never repeat an open one: there is only one at a time.
    s.lastStatementNumber = s.lastStatementNumber == 0x7fffffff ? 1 : s.lastStatementNumber + 1;
    hdstmt = s.lastStatementNumber;
    s.statement = this;
}

bool OpenStatement::Open()
{
    OdbcConnection* connection = Usable();
    if (connection == nullptr) return false;
    statement_ = OdbcStatement::Create(*connection);
    if (!statement_) return false;
    Number();
    return true;
}

bool OpenStatement::OpenPrepared(const std::string& text)
{
    OdbcConnection* connection = Usable();
    if (connection == nullptr) return false;
    statement_ = connection->TakePrepared(text);
    if (!statement_) return false;
    preparedText_ = text;
    preparedOn_ = connection;
    Number();
    return true;
}

void OpenStatement::Release()
{
    if (!statement_) return;
    // A kept statement goes back to the connection it was prepared on, while that is still
    // the open one; a statement whose call failed is not run again.
    const bool keep = preparedOn_ != nullptr && preparedOn_ == Current().connection.get() && !statement_->Failed();
    SQLRETURN r = keep ? statement_->Reset() : statement_->Release();
    resCode = OdbcSucceeded(r) ? 0 : r;
    if (keep && !statement_->Failed()) preparedOn_->KeepPrepared(std::move(preparedText_), std::move(statement_));
    statement_.reset();
    preparedText_.clear();
    preparedOn_ = nullptr;
    if (Current().statement == this) {
        Current().statement = nullptr;
        hdstmt = 0;
    }
}

int ShowError()
{
    ShowMessageBox("Database Error", LastDatabaseError());
    if (hdstmt != 0) {
        if (Current().statement != nullptr) Current().statement->Release();
        hdstmt = 0;
    }
    return -1;
}
