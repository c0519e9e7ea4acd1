// What differs between the databases of the line: the column types, the longest table
// name, and the statement that creates a table only when the database has none of that
// name. The dialect is chosen by one rule, from the DBMS name the ODBC driver reports for
// the connection (SQL_DBMS_NAME), whatever the form of the ServerName setting that
// reached it. Pure functions over text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class Dialect { kSqlServer, kPostgresql, kSqlite };

// SQL Server for a name this module does not know: the production database's own.
Dialect DialectOfDbms(std::string_view dbmsName);

// The column type for a SQL Server type of the schema ("nvarchar(50)", "datetime", "bit",
// "tinyint", "int", "float", "bigint").
std::string ColumnType(Dialect dialect, std::string_view sqlServerType);

// The longest table name the database keeps whole, in bytes; 0 for no limit. A longer one
// would be cut by the server and two products could meet in one table.
std::size_t MaxTableNameBytes(Dialect dialect);

struct CreateTableText {
    std::string text;
    bool nameIsParameter = false; // parameter 1 is the table name, for the catalogue test
};

// One statement creating table tableName with columns (a column list in this dialect)
// when the database has no table of that name.
CreateTableText CreateTableStatement(Dialect dialect, const std::string& tableName, const std::string& columns);
