// The pool statements of the three dialects: SQL Server limits a result with TOP, the
// others with LIMIT.
#include "pool_statements.h"

#include "table_schema.h"

namespace {

std::string Quoted(Dialect dialect, int table, const std::string& product)
{
    return QuoteIdentifier(dialect, TableName(ProductionTables()[static_cast<std::size_t>(table)], product));
}

// "SELECT [TOP 1] column FROM table rest [LIMIT 1]"
std::string FirstOnly(Dialect dialect, const std::string& column, const std::string& table, const std::string& rest)
{
    if (dialect == Dialect::kSqlServer) return "SELECT TOP 1 " + column + " FROM " + table + " " + rest;
    return "SELECT " + column + " FROM " + table + " " + rest + " LIMIT 1";
}

// "(?, ?, ...)" of n markers.
std::string Markers(std::size_t n)
{
    std::string text = "(";
    for (std::size_t i = 0; i < n; ++i) text += i == 0 ? "?" : ", ?";
    return text + ")";
}

} // namespace

std::string ProductionTable(Dialect dialect, const std::string& product)
{
    return Quoted(dialect, 0, product);
}

std::string PoolTable(Dialect dialect, const std::string& product)
{
    return Quoted(dialect, 1, product);
}

std::string BlockInfoTable(Dialect dialect)
{
    return Quoted(dialect, 4, "");
}

std::string ReserveTable(Dialect dialect)
{
    return QuoteIdentifier(dialect, TableName(GuardTables()[0], ""));
}

std::string OldReserveTable(Dialect dialect, const std::string& product)
{
    return QuoteIdentifier(dialect, OldReserveTableName(product));
}

std::string ReworkLogTable(Dialect dialect)
{
    return QuoteIdentifier(dialect, TableName(GuardTables()[1], ""));
}

std::string LowestFreeMeidQuery(Dialect dialect, const std::string& product)
{
    return FirstOnly(dialect, "M_MEID", PoolTable(dialect, product),
                     "WHERE M_MEIDStat = 0 AND M_Project = ? AND M_MEID > ? ORDER BY M_MEID");
}

std::string MeidFormsQuery(Dialect dialect, const std::string& product, std::size_t forms)
{
    return "SELECT M_MEID, M_MEIDStat FROM " + PoolTable(dialect, product) + " WHERE M_MEID IN " + Markers(forms);
}

std::string MarkTwinStatement(Dialect dialect, const std::string& product)
{
    return "UPDATE " + PoolTable(dialect, product) + " SET M_MEIDStat = 9 WHERE M_MEID = ? AND M_MEIDStat = 0";
}

std::string ClaimMeidStatement(Dialect dialect, const std::string& product)
{
    return "UPDATE " + PoolTable(dialect, product) + " SET M_MEIDStat = 1 WHERE M_MEID = ? AND M_MEIDStat = 0";
}

std::string ClaimLowestFreeStatement(Dialect dialect, const std::string& product)
{
    const std::string pool = PoolTable(dialect, product);
    switch (dialect) {
    case Dialect::kSqlServer:
        return "WITH c AS (SELECT TOP (1) M_MEID, M_MEIDStat FROM " + pool +
               " WITH (UPDLOCK, READPAST, ROWLOCK) WHERE M_MEIDStat = 0 AND M_Project = ? ORDER BY M_MEID) UPDATE c "
               "SET M_MEIDStat = 1 OUTPUT inserted.M_MEID";
    // The candidates come from the pool index first: locking straight in M_MEID order
    // would walk the key over every taken row.
    case Dialect::kPostgresql:
        return "UPDATE " + pool + " SET M_MEIDStat = 1 WHERE M_MEID = (SELECT M_MEID FROM " + pool +
               " WHERE M_MEID = ANY (ARRAY(SELECT M_MEID FROM " + pool +
               " WHERE M_MEIDStat = 0 AND M_Project = ? ORDER BY M_MEID LIMIT 128)) AND M_MEIDStat = 0 ORDER BY "
               "M_MEID LIMIT 1 FOR UPDATE SKIP LOCKED) AND M_MEIDStat = 0 RETURNING M_MEID";
    // One writer at a time holds the file for the whole statement.
    case Dialect::kSqlite: break;
    }
    return "UPDATE " + pool + " SET M_MEIDStat = 1 WHERE M_MEID = (SELECT M_MEID FROM " + pool +
           " WHERE M_MEIDStat = 0 AND M_Project = ? ORDER BY M_MEID LIMIT 1) RETURNING M_MEID";
}

std::string UnclaimStatement(Dialect dialect, const std::string& product)
{
    return "UPDATE " + PoolTable(dialect, product) + " SET M_MEIDStat = 0 WHERE M_MEID = ? AND M_MEIDStat = 1";
}

std::string SubmitMeidStatement(Dialect dialect, const std::string& product, std::size_t forms)
{
    return "UPDATE " + PoolTable(dialect, product) + " SET M_MEIDStat = 2, M_ProductDate = ? WHERE M_MEID IN " +
           Markers(forms);
}

std::string ReworkStatusStatement(Dialect dialect, const std::string& product, std::size_t forms)
{
    return "UPDATE " + PoolTable(dialect, product) + " SET M_MEIDStat = 0 WHERE M_MEID IN " + Markers(forms) +
           " AND M_MEIDStat <> 0";
}

std::string ReworkDeleteStatement(Dialect dialect, const std::string& product)
{
    return "DELETE FROM " + ProductionTable(dialect, product) + " WHERE UPPER(M_IMEIMEID) = ?";
}

std::string ReservationDeleteStatement(Dialect dialect)
{
    return "DELETE FROM " + ReserveTable(dialect) + " WHERE S_MEID = ? AND S_Project = ?";
}

std::string OldReservationDeleteStatement(Dialect dialect, const std::string& product)
{
    return "DELETE FROM " + OldReserveTable(dialect, product) + " WHERE S_MEID = ?";
}

std::string SerialOfMeidQuery(Dialect dialect, const std::string& product)
{
    return "SELECT M_SN FROM " + ProductionTable(dialect, product) + " WHERE UPPER(M_IMEIMEID) = ?";
}

std::string MeidOfSerialQuery(Dialect dialect, const std::string& product)
{
    return "SELECT M_IMEIMEID FROM " + ProductionTable(dialect, product) + " WHERE M_SN = ?";
}

std::string PoolEndQuery(Dialect dialect, const std::string& product, bool highest)
{
    return FirstOnly(dialect, "UPPER(M_MEID)", PoolTable(dialect, product),
                     highest ? "ORDER BY UPPER(M_MEID) DESC" : "ORDER BY UPPER(M_MEID)");
}

std::string InsertPoolRowsStatement(Dialect dialect, const std::string& product, int rows)
{
    // The values the rows share are bound once; VALUES names its column column1.
    std::string text = "INSERT INTO " + PoolTable(dialect, product) +
                       " (M_Project, M_MEID, M_MEIDStat, M_AllocatedTime) SELECT ?, column1, ?, ? FROM (VALUES ";
    text.reserve(text.size() + static_cast<std::size_t>(rows) * 5 + 20);
    for (int i = 0; i < rows; ++i) text += i == 0 ? "(?)" : ", (?)";
    return text + (dialect == Dialect::kSqlServer ? ") AS v (column1)" : ") AS v");
}

std::string InsertBlockStatement(Dialect dialect)
{
    return "INSERT INTO " + BlockInfoTable(dialect) +
           " (M_Project, M_WO, M_StartMEID, M_EndMEID, M_AllocatedTime, M_Quantity) VALUES (?, ?, ?, ?, ?, ?)";
}

std::string TableExistsQuery(Dialect dialect)
{
    switch (dialect) {
    case Dialect::kSqlServer: return "SELECT 1 FROM sysobjects WHERE name = ? AND type = 'U'";
    case Dialect::kPostgresql:
        return "SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() AND table_name = ?";
    case Dialect::kSqlite: break;
    }
    return "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?";
}

std::string RecordColumnQuery(Dialect dialect)
{
    switch (dialect) {
    case Dialect::kSqlServer: return "SELECT 1 FROM sys.columns WHERE object_id = OBJECT_ID(?) AND name = 'M_IMEIMEID'";
    case Dialect::kPostgresql:
        return "SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema() AND table_name = ? AND "
               "lower(column_name) = 'm_imeimeid'";
    case Dialect::kSqlite: break;
    }
    return "SELECT 1 FROM pragma_table_info(?) WHERE lower(name) = 'm_imeimeid'";
}

std::string PoolIndexStatement(Dialect dialect, const std::string& product)
{
    const std::string columns = " (M_Project, M_MEIDStat, M_MEID)";
    switch (dialect) {
    // Index names belong to their table on SQL Server.
    case Dialect::kSqlServer: return "CREATE INDEX FreeMEID ON " + PoolTable(dialect, product) + columns;
    // PostgreSQL names it itself, unique in the schema whatever the product's name.
    case Dialect::kPostgresql: return "CREATE INDEX ON " + PoolTable(dialect, product) + columns;
    case Dialect::kSqlite: break;
    }
    // SQLite's index names share one space with its tables; no table of the library
    // begins so.
    return "CREATE INDEX IF NOT EXISTS " + QuoteIdentifier(dialect, "FreeMEID_" + product) + " ON " +
           PoolTable(dialect, product) + columns;
}

std::string RecordIndexStatement(Dialect dialect, const std::string& product)
{
    const std::string table = ProductionTable(dialect, product);
    switch (dialect) {
    // No IF NOT EXISTS for an index; the table's name is a parameter, never in the text
    // of a literal.
    case Dialect::kSqlServer:
        return "IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'RecordMEID' AND object_id = OBJECT_ID(?)) "
               "CREATE INDEX RecordMEID ON " +
               table + " (M_IMEIMEID)";
    // Index names share one space with the tables on both; no table of the library
    // begins so.
    case Dialect::kPostgresql:
    case Dialect::kSqlite: break;
    }
    return "CREATE INDEX IF NOT EXISTS " + QuoteIdentifier(dialect, "RecordMEID_" + product) + " ON " + table +
           " (UPPER(M_IMEIMEID))";
}
