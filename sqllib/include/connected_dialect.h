// For the C++ programs of the line that compose statements for SQL_RunSQLInstance (link
// sql_text too): the dialect of the library's open connection, as the SQL text module
// names it. One rule for the library and its callers: the DBMS name the driver reported.
#pragma once

#include "sql_dialect.h"
#include "sqllib.h"

// SQL Server's without a connection, as the library itself speaks then.
inline Dialect ConnectedDialect()
{
    switch (SQL_GetDialect()) {
    case SQLLIB_DIALECT_POSTGRESQL: return Dialect::kPostgresql;
    case SQLLIB_DIALECT_SQLITE: return Dialect::kSqlite;
    default: break;
    }
    return Dialect::kSqlServer;
}
