// The C interface of the library: each export forwards to its operation, and no
// exception crosses it (running out of memory is the code 94, or the operation's failure
// where it has no such code).
#include "sqllib.h"

#include "library_state.h"
#include "pool_operations.h"

#include <new>

namespace {
// Runs the operation and turns an exception into the given failure code. noexcept alone would end
// the process, and a C caller has no way to catch anything.
template <typename Operation>
int Guarded(int failure, Operation operation) noexcept
{
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return failure;
    } catch (...) {
        return failure;
    }
}

// An operation on the open connection: a lost connection is opened again first, and its
// SQLite file checked.
template <typename Operation>
int OnDatabase(int failure, Operation operation) noexcept
{
    // Both steps run inside Guarded, so an exception from either becomes the failure code and the
    // operation does not start. The connection comes first, so that the file is checked for the
    // connection the operation will use.
    return Guarded(failure, [&] {
        ReconnectIfLost();
        CheckDatabaseFile();
        return operation();
    });
}
} // namespace

int SQLConnect(const char* ServerName, const char* DataBase, const char* UserID, const char* password)
{
    // Not through OnDatabase: a lost connection need not be opened again just before connecting
    // anew.
    return Guarded(SQLLIB_CONNECT_FAILED, [&] { return ConnectDatabase(ServerName, DataBase, UserID, password); });
}

int SQLDisConnect(void)
{
    // Here too, reopening a lost connection only to close it would serve nothing.
    return Guarded(SQLLIB_DISCONNECT_FAILED, [] { return DisconnectDatabase(); });
}

int SQL_GetDialect(void)
{
    // The dialect is only read, so asking for it opens no lost connection. An exception gives the
    // same answer as no open connection.
    return Guarded(SQLLIB_DIALECT_NONE, [] {
        const std::optional<Dialect> dialect = OpenConnectionDialect();
        if (!dialect) return SQLLIB_DIALECT_NONE;
        switch (*dialect) {
        case Dialect::kPostgresql: return SQLLIB_DIALECT_POSTGRESQL;
        case Dialect::kSqlite: return SQLLIB_DIALECT_SQLITE;
        case Dialect::kSqlServer: break;
        }
        return SQLLIB_DIALECT_SQLSERVER;
    });
}

int SQL_RunSQLInstance(const char* SQLCommand)
{
    return OnDatabase(SQLLIB_NO_MEMORY, [&] { return RunStatement(SQLCommand); });
}

int SQL_RunSQLParams(const char* statement, int count, const char* const* values)
{
    return OnDatabase(SQLLIB_NO_MEMORY, [&] { return RunStatementWithValues(statement, count, values); });
}

int SQL_CreateTable(const char* project)
{
    return OnDatabase(SQLLIB_NO_MEMORY, [&] { return CreateTables(project); });
}

int SQLGetMEID(char* MEID, const char* Project)
{
    return OnDatabase(SQLLIB_NO_MEMORY, [&] { return GetMeid(MEID, Project); });
}

int SQLCheckDuplicate(char* MEID, char* ReadSN, const char* project)
{
    return OnDatabase(SQLLIB_NO_MEMORY, [&] { return CheckDuplicate(MEID, ReadSN, project); });
}

// SubmitMeid rewrites the caller's text in place and ends it at index 15, so MEID needs room for
// 16 characters. A failed statement gives 85.
int SQLSubmitMEID(char* MEID, const char* Project)
{
    return OnDatabase(SQLLIB_NO_MEMORY, [&] { return SubmitMeid(MEID, Project); });
}

// ReworkMeid works on its own copy of at most 15 characters and leaves the caller's text alone. 85
// means the status change failed; 92 comes from a later step, when that change has already
// succeeded.
int SQLReworkMEID(const char* MEID, const char* project)
{
    return OnDatabase(SQLLIB_NO_MEMORY, [&] { return ReworkMeid(MEID, project); });
}

int SQLAllocateMEID(char* StartMEID, char* EndMEID, const char* Project, const char* WO)
{
    return OnDatabase(SQLLIB_NO_MEMORY, [&] { return AllocateMeid(StartMEID, EndMEID, Project, WO); });
}

// The record queries give 0 or -1; SQLLIB_NO_MEMORY comes only from an exception.
int SQL_GetWorkOrdersFromSQL(const char* Condition, WorkOrderRecord* workorder, int RecordIndex, int* numRecs)
{
    return OnDatabase(SQLLIB_NO_MEMORY, [&] { return GetWorkOrders(Condition, workorder, RecordIndex, numRecs); });
}

// Project picks the product's own table, while Condition is the tail of the SELECT, keyword
// included.
int SQL_GetProjectFromSQL(const char* Project, const char* Condition, ProjectRecord* ProjectData, int RecordIndex,
                          int* numRecs)
{
    return OnDatabase(SQLLIB_NO_MEMORY,
                      [&] { return GetProjectRecords(Project, Condition, ProjectData, RecordIndex, numRecs); });
}

int SQL_GetMEIDBlockFromSQL(const char* Project, const char* Condition, MEIDBlockRecord* MEIDBlock, int RecordIndex,
                            int* numRecs)
{
    return OnDatabase(SQLLIB_NO_MEMORY,
                      [&] { return GetPoolRecords(Project, Condition, MEIDBlock, RecordIndex, numRecs); });
}

// There is no Project here, as the products share the block table; a condition on M_Project
// narrows the rows to one of them.
int SQL_GetMEIDBlockInfoFromSQL(const char* Condition, MEIDBlockInfoRecord* MEIDBlockInfo, int RecordIndex,
                                int* numRecs)
{
    return OnDatabase(SQLLIB_NO_MEMORY,
                      [&] { return GetBlockRecords(Condition, MEIDBlockInfo, RecordIndex, numRecs); });
}
