// The open database connection of the process and the statements operations open on it.
// An operation opens its statement through OpenStatement, which numbers it in hdstmt
// until it is released (by the operation, by ShowError, or when the holder goes).
#pragma once

#include "database_file.h"
#include "odbc_connection.h"
#include "odbc_statement.h"
#include "secret_memory.h"
#include "sql_dialect.h"

#include <memory>
#include <string>

// The open connection; null when there is none (with the error recorded).
OdbcConnection* CurrentConnection();
// The dialect of the open connection; SQL Server's when there is none.
Dialect CurrentDialect();

// How a connection was opened, to open it again when it is lost.
struct ConnectionLogin {
    SecretText connectionString;
    SecretText password; // never shown: scrubbed from the errors
    int loginTimeoutSeconds = 0;
};

// Makes connection the open one (null closes none and leaves none), with its dialect and
// the login it was opened with.
void SetCurrentConnection(std::unique_ptr<OdbcConnection> connection, Dialect dialect, ConnectionLogin login);
// The SQLite file the open connection works on, checked before each operation
// (CheckDatabaseFile); replaced by every SetCurrentConnection.
void WatchDatabaseFile(DatabaseFile file);

// Takes the open connection away, to be closed by the caller.
std::unique_ptr<OdbcConnection> TakeCurrentConnection();

class OpenStatement {
public:
    OpenStatement() = default;
    OpenStatement(const OpenStatement&) = delete;
    OpenStatement& operator=(const OpenStatement&) = delete;
    ~OpenStatement() { Release(); }

    // Opens a statement on the open connection; false when there is none or the layer
    // refuses one (error recorded).
    bool Open();
    // Opens the statement of text prepared on the open connection, kept there for the
    // next use of the same text unless a call on it fails (OdbcConnection::TakePrepared).
    bool OpenPrepared(const std::string& text);
    OdbcStatement* operator->() const { return statement_.get(); }

    // Releases the statement, storing the result in resCode and 0 in hdstmt.
    void Release();

private:
    OdbcConnection* Usable();
    void Number();

    std::unique_ptr<OdbcStatement> statement_;
    std::string preparedText_; // empty for a statement of its own
    OdbcConnection* preparedOn_ = nullptr;
};
