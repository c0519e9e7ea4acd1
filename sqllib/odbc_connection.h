// One ODBC connection and the environment it lives in, as RAII objects over the ODBC
// handles: opening with a connection string, the installed drivers, the database's
// product name, transactions and closing. Every failing call leaves its description in
// LastDatabaseError().
#pragma once

#include "odbc_functions.h"
#include "writer_queue.h"

#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class OdbcStatement;

// An ODBC handle, freed when the holder goes.
class OdbcHandle {
public:
    OdbcHandle() = default;
    OdbcHandle(SQLSMALLINT type, SQLHANDLE handle) : type_(type), handle_(handle) {}
    OdbcHandle(OdbcHandle&& other) noexcept;
    OdbcHandle& operator=(OdbcHandle&& other) noexcept;
    ~OdbcHandle() { Free(); }

    // Frees the handle now; the result of SQLFreeHandle (SQL_SUCCESS when none is held).
    SQLRETURN Free();
    SQLHANDLE get() const { return handle_; }
    SQLSMALLINT type() const { return type_; }

private:
    SQLSMALLINT type_ = 0;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// Allocates a handle of type under parent; an empty holder on failure (error recorded).
OdbcHandle AllocateOdbcHandle(SQLSMALLINT type, const OdbcHandle* parent);

class OdbcEnvironment {
public:
    // An ODBC 3 environment; null when the layer is missing or refuses one.
    static std::unique_ptr<OdbcEnvironment> Create();

    // The names of the installed drivers, in the driver manager's order; nothing on
    // failure (error recorded).
    std::optional<std::vector<std::string>> Drivers() const;

    // The driver of the data source name as the ODBC configuration gives it; empty when
    // no data source has that name, nothing on failure (error recorded).
    std::optional<std::string> DataSourceDriver(const std::string& name) const;

    const OdbcHandle& handle() const { return env_; }

private:
    explicit OdbcEnvironment(OdbcHandle env) : env_(std::move(env)) {}
    OdbcHandle env_;
};

class OdbcConnection {
public:
    // Connects with connectionString, waiting at most loginTimeoutSeconds for the server;
    // null on failure (error recorded).
    static std::unique_ptr<OdbcConnection> Open(std::unique_ptr<OdbcEnvironment> env,
                                                const std::string& connectionString, int loginTimeoutSeconds);
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;
    ~OdbcConnection();

    // Closes the connection; false when the driver reports a failure. The handles are
    // released either way.
    bool Disconnect();

    // The database's product name as the driver reports it ("SQLite", "PostgreSQL",
    // "Microsoft SQL Server"); nothing when the driver cannot tell (error recorded).
    std::optional<std::string> DbmsName() const;

    // The driver knows the connection to be gone (its server closed it or went away); a
    // driver that cannot tell says no.
    bool Dead() const;

    // Transactions: with automatic commit off, statements wait for EndTransaction.
    bool SetAutoCommit(bool on);
    bool EndTransaction(bool commit);

    const OdbcHandle& handle() const { return dbc_; }

    // Its writers take turns with the other connections of the library to the SQLite file
    // at databasePath (writer_queue.h); Writers is null until then.
    void QueueWriters(const std::string& databasePath) { writers_ = std::make_unique<WriterQueue>(databasePath); }
    WriterQueue* Writers() const { return writers_.get(); }

    // The statements prepared on this connection, by their text: each is prepared at its
    // first use and run again at every later one, so that the server parses and plans it
    // once per connection. TakePrepared hands out the statement of text, prepared anew
    // when none is kept or the kept one is out (null on failure, error recorded);
    // KeepPrepared takes it back, reset, for the next use. The least recently used goes
    // beyond kKeptStatements. They go with the connection: one opened again prepares its
    // own.
    static constexpr std::size_t kKeptStatements = 64;
    std::unique_ptr<OdbcStatement> TakePrepared(const std::string& text);
    void KeepPrepared(std::string text, std::unique_ptr<OdbcStatement> statement);
    std::size_t KeptStatements() const { return kept_.size(); }

private:
    OdbcConnection(std::unique_ptr<OdbcEnvironment> env, OdbcHandle dbc);
    std::unique_ptr<OdbcEnvironment> env_;
    OdbcHandle dbc_;
    bool connected_ = true;
    std::unique_ptr<WriterQueue> writers_;
    // Most recently used first; freed before the connection is closed, which frees them
    // in the driver.
    std::list<std::pair<std::string, std::unique_ptr<OdbcStatement>>> kept_;
};

// A transaction on a connection: begun by Begin, rolled back when the holder goes without
// Commit. Automatic commit is on again afterwards.
class OdbcTransaction {
public:
    explicit OdbcTransaction(OdbcConnection& connection) : connection_(connection) {}
    OdbcTransaction(const OdbcTransaction&) = delete;
    OdbcTransaction& operator=(const OdbcTransaction&) = delete;
    ~OdbcTransaction();

    bool Begin();
    bool Commit();

private:
    OdbcConnection& connection_;
    bool open_ = false;
    bool queued_ = false; // holds its turn among the file's writers
};
