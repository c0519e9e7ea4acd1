// The block allocation's statements; see block_statements.h.
#include "block_statements.h"

#include "pool_statements.h"

std::string TableNamesQuery(Dialect dialect)
{
    switch (dialect) {
    case Dialect::kSqlServer: return "SELECT name FROM sysobjects WHERE type = 'U'";
    case Dialect::kPostgresql:
        return "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()";
    case Dialect::kSqlite: break;
    }
    return "SELECT name FROM sqlite_master WHERE type = 'table'";
}

std::string PoolRangeCountQuery(Dialect dialect, const std::string& product)
{
    return "SELECT COUNT(*) FROM " + PoolTable(dialect, product) + " WHERE M_MEID >= ? AND M_MEID < ?";
}

std::string BlockRecordQuery(Dialect dialect)
{
    return "SELECT M_EndMEID, M_AllocatedTime FROM " + BlockInfoTable(dialect) +
           " WHERE M_Project = ? AND M_StartMEID = ? AND M_WO = ?";
}

std::string AnalyzePoolStatement(Dialect dialect, const std::string& product)
{
    return "ANALYZE " + PoolTable(dialect, product);
}

std::string PlannedRowsQuery()
{
    return "SELECT CAST(reltuples AS bigint) FROM pg_catalog.pg_class WHERE oid = to_regclass(?)";
}

bool MakesPoolSeries(Dialect dialect)
{
    return dialect != Dialect::kSqlServer;
}

std::string PoolSeriesStatement(Dialect dialect, const std::string& product)
{
    // The check digit is Luhn's over base 16: every second digit counts doubled, its two
    // base-16 digits added. Modulo 16 a doubled digit's share is the digit's four bits
    // rotated left by one, so the serial's share is: its digits 1, 3 and 5 (mask F0F0F0)
    // moved down a digit, plus its digits 2, 4 and 6 (mask 0F0F0F) each rotated, added up
    // bytewise by the remainder modulo 255 (each byte is at most 30, their sum below 255).
    // Per row that is a dozen operations, and the serial and its check digit are spelled
    // as one hexadecimal number; spelled digit by digit it cost as much again as the
    // insert itself.
    const std::string digits = "(((i & 15790320) >> 4) + ((((i & 986895) << 1) | ((i & 986895) >> 3)) & 986895)) % 255";
    const std::string columns = " (M_Project, M_MEID, M_MEIDStat, M_AllocatedTime) SELECT ?, ";
    if (dialect == Dialect::kPostgresql)
        return "WITH s(i) AS (SELECT generate_series(CAST(? AS integer), CAST(? AS integer))) INSERT INTO " +
               PoolTable(dialect, product) + columns +
               "CAST(? AS varchar(8)) || lpad(upper(to_hex((i << 4) | ((-(CAST(? AS integer) + " + digits +
               ")) & 15))), 7, '0'), ?, ? FROM s";
    return "WITH RECURSIVE s(i) AS (SELECT CAST(? AS INTEGER) UNION ALL SELECT i + 1 FROM s WHERE i < CAST(? AS "
           "INTEGER)) INSERT INTO " +
           PoolTable(dialect, product) + columns + "printf('%.8s%07X', ?, (i << 4) | ((-(CAST(? AS INTEGER) + " +
           digits + ")) & 15)), ?, ? FROM s";
}

std::string GrowBlockStatement(Dialect dialect)
{
    return "UPDATE " + BlockInfoTable(dialect) +
           " SET M_EndMEID = ?, M_Quantity = ? WHERE M_Project = ? AND M_StartMEID = ? AND M_WO = ?";
}
