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

std::string GrowBlockStatement(Dialect dialect)
{
    return "UPDATE " + BlockInfoTable(dialect) +
           " SET M_EndMEID = ?, M_Quantity = ? WHERE M_Project = ? AND M_StartMEID = ? AND M_WO = ?";
}
