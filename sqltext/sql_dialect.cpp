// The three dialects: SQL Server, PostgreSQL and SQLite.
#include "sql_dialect.h"

#include "sql_quoting.h"

Dialect DialectOfDbms(std::string_view dbmsName)
{
    if (dbmsName.find("PostgreSQL") != std::string_view::npos) return Dialect::kPostgresql;
    if (dbmsName.find("SQLite") != std::string_view::npos) return Dialect::kSqlite;
    return Dialect::kSqlServer;
}

std::string ColumnType(Dialect dialect, std::string_view sqlServerType)
{
    if (dialect != Dialect::kPostgresql) return std::string(sqlServerType);
    if (sqlServerType.substr(0, 8) == "nvarchar") return "varchar" + std::string(sqlServerType.substr(8));
    if (sqlServerType == "datetime") return "timestamp";
    if (sqlServerType == "bit" || sqlServerType == "tinyint") return "smallint";
    if (sqlServerType == "float") return "double precision";
    return std::string(sqlServerType);
}

std::size_t MaxTableNameBytes(Dialect dialect)
{
    switch (dialect) {
    case Dialect::kSqlServer: return 128;
    case Dialect::kPostgresql: return 63;
    case Dialect::kSqlite: break;
    }
    return 0;
}

CreateTableText CreateTableStatement(Dialect dialect, const std::string& tableName, const std::string& columns)
{
    std::string quoted = QuoteIdentifier(dialect, tableName);
    if (dialect == Dialect::kSqlServer)
        return {"IF NOT EXISTS (SELECT * FROM sysobjects WHERE name = ? AND type = 'U') CREATE TABLE " + quoted + " (" +
                    columns + ")",
                true};
    // The database's own catalogue answers the test inside the one statement. It is no
    // lock: stations starting at once on PostgreSQL take turns (see table_creation.cpp).
    return {"CREATE TABLE IF NOT EXISTS " + quoted + " (" + columns + ")", false};
}
