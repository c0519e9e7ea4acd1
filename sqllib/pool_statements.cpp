// The pool statements of the three dialects: SQL Server limits a result with TOP, the
// others with LIMIT.
#include "pool_statements.h"

namespace {

// "SELECT [TOP 1] column FROM table rest [LIMIT 1]"
std::string FirstOnly(Dialect dialect, const std::string& column, const std::string& table, const std::string& rest)
{
    // TOP stands before the column list and LIMIT after everything else, so rest has to carry the
    // whole tail of the statement, ORDER BY included. That order decides which row counts as the
    // first.
    if (dialect == Dialect::kSqlServer) return "SELECT TOP 1 " + column + " FROM " + table + " " + rest;
    return "SELECT " + column + " FROM " + table + " " + rest + " LIMIT 1";
}

} // namespace

// Markers(3) gives "(?, ?, ?)". Keep n at 1 or more: PostgreSQL and SQL Server refuse the empty
// list "()" after IN.
std::string Markers(std::size_t n)
{
    std::string text = "(";
    for (std::size_t i = 0; i < n; ++i) text += i == 0 ? "?" : ", ?";
    return text + ")";
}

std::string ProductionTable(Dialect dialect, const std::string& product)
{
    return QuotedTable(dialect, SqlTable::kProduction, product);
}

std::string PoolTable(Dialect dialect, const std::string& product)
{
    return QuotedTable(dialect, SqlTable::kPool, product);
}

std::string BlockInfoTable(Dialect dialect)
{
    return QuotedTable(dialect, SqlTable::kBlockInfo);
}

std::string ReserveTable(Dialect dialect)
{
    return QuotedTable(dialect, SqlTable::kReservation);
}

std::string OldReserveTable(Dialect dialect, const std::string& product)
{
    return QuotedTable(dialect, SqlTable::kOldReservation, product);
}

std::string ReworkLogTable(Dialect dialect)
{
    return QuotedTable(dialect, SqlTable::kReworkLog);
}

// The comparison is strict, so a caller that passes the M_MEID it has just got moves on to the
// next free row. The status is written into the text, which leaves two values to bind, the product
// name first.
std::string LowestFreeMeidQuery(Dialect dialect, const std::string& product)
{
    return FirstOnly(dialect, "M_MEID", PoolTable(dialect, product),
                     "WHERE " + PoolStatusIs(kPoolFree) + " AND M_Project = ? AND M_MEID > ? ORDER BY M_MEID");
}

// The stored text is compared with each form instead of through UPPER(M_MEID), so an index that
// begins with M_MEID can serve the lookup.
std::string MeidFormsQuery(Dialect dialect, const std::string& product, std::size_t forms)
{
    return "SELECT M_MEID, M_MEIDStat FROM " + PoolTable(dialect, product) + " WHERE M_MEID IN " + Markers(forms);
}

// PoolStatusIs serves both as the assignment after SET and as the condition after WHERE, so its
// text has to stay valid in both places.
std::string MarkTwinStatement(Dialect dialect, const std::string& product)
{
    return "UPDATE " + PoolTable(dialect, product) + " SET " + PoolStatusIs(kPoolInUse) + " WHERE M_MEID = ? AND " +
           PoolStatusIs(kPoolFree);
}

// The test and the change are one statement: of two claimers of the same MEID, one changes a row
// and the other changes none. The count of changed rows tells them apart.
std::string ClaimMeidStatement(Dialect dialect, const std::string& product)
{
    return "UPDATE " + PoolTable(dialect, product) + " SET " + PoolStatusIs(kPoolTaken) + " WHERE M_MEID = ? AND " +
           PoolStatusIs(kPoolFree);
}

std::string ClaimLowestFreeStatement(Dialect dialect, const std::string& product)
{
    const std::string pool = PoolTable(dialect, product);
    const std::string free = PoolStatusIs(kPoolFree);
    const std::string taken = PoolStatusIs(kPoolTaken);
    switch (dialect) {
    case Dialect::kSqlServer:
        // UPDLOCK holds the chosen row from the read to the update, READPAST passes over rows
        // others have locked, and ROWLOCK asks for locks on single rows so that neighbours are not
        // passed over too. The update goes through c, which therefore has to select M_MEIDStat.
        return "WITH c AS (SELECT TOP (1) M_MEID, M_MEIDStat FROM " + pool +
               " WITH (UPDLOCK, READPAST, ROWLOCK) WHERE " + free +
               " AND M_Project = ? ORDER BY M_MEID) UPDATE c SET " + taken + " OUTPUT inserted.M_MEID";
    // The candidates come from the pool index first: locking straight in M_MEID order
    // would walk the key over every taken row.
    case Dialect::kPostgresql:
        // The array holds the 128 lowest free rows, and the middle SELECT locks the lowest of them
        // that no other claimer holds: with the first three locked, the fourth is taken. The
        // status is tested again there because a candidate may have been taken after the array was
        // read. With all 128 locked there is no result, however many free rows follow.
        return "UPDATE " + pool + " SET " + taken + " WHERE M_MEID = (SELECT M_MEID FROM " + pool +
               " WHERE M_MEID = ANY (ARRAY(SELECT M_MEID FROM " + pool + " WHERE " + free +
               " AND M_Project = ? ORDER BY M_MEID LIMIT 128)) AND " + free +
               " ORDER BY M_MEID LIMIT 1 FOR UPDATE SKIP LOCKED) AND " + free + " RETURNING M_MEID";
    // One writer at a time holds the file for the whole statement.
    case Dialect::kSqlite: break;
    }
    return "UPDATE " + pool + " SET " + taken + " WHERE M_MEID = (SELECT M_MEID FROM " + pool + " WHERE " + free +
           " AND M_Project = ? ORDER BY M_MEID LIMIT 1) RETURNING M_MEID";
}

// Only a row still marked taken goes back to free; one that has been marked produced meanwhile
// keeps its status.
std::string UnclaimStatement(Dialect dialect, const std::string& product)
{
    return "UPDATE " + PoolTable(dialect, product) + " SET " + PoolStatusIs(kPoolFree) + " WHERE M_MEID = ? AND " +
           PoolStatusIs(kPoolTaken);
}

// The row's present status is not tested. The time's marker comes before those of the forms, which
// is why SubmitMeid passes values.size() - 1: three values are one time and two forms.
std::string SubmitMeidStatement(Dialect dialect, const std::string& product, std::size_t forms)
{
    return "UPDATE " + PoolTable(dialect, product) + " SET " + PoolStatusIs(kPoolProduced) +
           ", M_ProductDate = ? WHERE M_MEID IN " + Markers(forms);
}

// An MEID that is already free changes no row, which ReworkMeid counts as success. M_ProductDate
// keeps its old value.
std::string ReworkStatusStatement(Dialect dialect, const std::string& product, std::size_t forms)
{
    return "UPDATE " + PoolTable(dialect, product) + " SET " + PoolStatusIs(kPoolFree) + " WHERE M_MEID IN " +
           Markers(forms) + " AND " + PoolStatusIsNot(kPoolFree);
}

// The column is put in upper case but the parameter is not, so a lower-case MEID would match
// nothing. UPPER(M_IMEIMEID) is also the expression RecordIndexStatement indexes on PostgreSQL and
// SQLite.
std::string ReworkDeleteStatement(Dialect dialect, const std::string& product)
{
    return "DELETE FROM " + ProductionTable(dialect, product) + " WHERE UPPER(M_IMEIMEID) = ?";
}

// The products share this table, so S_Project keeps another product's reservation of the same MEID
// in place.
std::string ReservationDeleteStatement(Dialect dialect)
{
    return "DELETE FROM " + ReserveTable(dialect) + " WHERE S_MEID = ? AND S_Project = ?";
}

std::string OldReservationDeleteStatement(Dialect dialect, const std::string& product)
{
    return "DELETE FROM " + OldReserveTable(dialect, product) + " WHERE S_MEID = ?";
}

// In byte order "a1" sorts after "F0", although "A1" lies before it; ordering by UPPER puts both
// where they belong. There is no WHERE, so rows of every status count, and an empty table gives no
// row.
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
    // The list takes 5 * rows - 2 characters, 13 for three rows, so the loop appends without
    // growing the text. Keep rows at 1 or more, as VALUES cannot be empty.
    text.reserve(text.size() + static_cast<std::size_t>(rows) * 5 + 20);
    for (int i = 0; i < rows; ++i) text += i == 0 ? "(?)" : ", (?)";
    // SQL Server gives the columns of a VALUES table no names of its own, so column1 is spelled
    // out there.
    return text + (dialect == Dialect::kSqlServer ? ") AS v (column1)" : ") AS v");
}

std::string InsertBlockStatement(Dialect dialect)
{
    return "INSERT INTO " + BlockInfoTable(dialect) +
           " (M_Project, M_WO, M_StartMEID, M_EndMEID, M_AllocatedTime, M_Quantity) VALUES (?, ?, ?, ?, ?, ?)";
}

// The name is compared as plain text, so it is bound without quotes. On PostgreSQL a table of that
// name in another schema does not count.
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

// OBJECT_ID parses its argument as an identifier, hence the quoted name on SQL Server; the other
// two compare plain text. A table that does not exist gives no row in any dialect.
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
    // The order of the columns matters: project and status are matched exactly, and within them
    // the entries lie in M_MEID order, so the lowest free MEID is the first entry and needs no
    // sort.
    const std::string columns = "(M_Project, M_MEIDStat, M_MEID)";
    switch (dialect) {
    // Index names belong to their table on SQL Server.
    case Dialect::kSqlServer: return "CREATE INDEX FreeMEID ON " + PoolTable(dialect, product) + " " + columns;
    // PostgreSQL names it itself, unique in the schema whatever the product's name.
    case Dialect::kPostgresql: return "CREATE INDEX ON " + PoolTable(dialect, product) + " " + columns;
    case Dialect::kSqlite: break;
    }
    // SQLite's index names share one space with its tables; no table of the library
    // begins so.
    return CreateIndexStatement(dialect, "FreeMEID_" + product, TableName(SqlTable::kPool, product), columns);
}

std::string RecordIndexStatement(Dialect dialect, const std::string& product)
{
    const std::string table = TableName(SqlTable::kProduction, product);
    // Index names belong to their table on SQL Server, and share one space with the
    // tables on PostgreSQL and SQLite, where no table of the library begins so.
    if (dialect == Dialect::kSqlServer) return CreateIndexStatement(dialect, "RecordMEID", table, "(M_IMEIMEID)");
    // The expression has to stay the same as in the queries, UPPER(M_IMEIMEID), or the database
    // will not use the index for them.
    return CreateIndexStatement(dialect, "RecordMEID_" + product, table, "(UPPER(M_IMEIMEID))");
}
