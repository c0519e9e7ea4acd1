// The pool index on (M_Project, M_MEIDStat, M_MEID): the lowest free MEID of a product is
// its first entry at status 0, however many produced ones the pool holds. The record
// index by MEID: the duplicate check finds an MEID's records at once, however many
// handsets the product has produced.
#include "pool_index.h"

#include "database_session.h"
#include "pool_runner.h"
#include "pool_statements.h"

bool IsPoolTable(const TableDefinition& table)
{
    return table.table == SqlTable::kPool;
}

bool IsRecordTable(const TableDefinition& table)
{
    return table.table == SqlTable::kProduction;
}

std::optional<bool> TableExists(const std::string& name)
{
    OpenStatement s;
    if (!RunWith(s, TableExistsQuery(CurrentDialect()), {name})) return std::nullopt;
    int records = s->NumberOfRecords();
    if (records < 0 || !ReleaseStatement(s)) return std::nullopt;
    return records > 0;
}

bool CreatePoolIndex(const std::string& product)
{
    OpenStatement s;
    return s.Open() && s->ExecuteDirect(PoolIndexStatement(CurrentDialect(), product));
}

bool CreateRecordIndex(const std::string& product)
{
    const Dialect dialect = CurrentDialect();
    const std::string table =
        dialect == Dialect::kSqlServer ? ProductionTable(dialect, product) : TableName(SqlTable::kProduction, product);
    {
        OpenStatement s;
        if (!RunWith(s, RecordColumnQuery(dialect), {table})) return false;
        int records = s->NumberOfRecords();
        if (records < 0 || !ReleaseStatement(s)) return false;
        if (records == 0) return true;
    }
    OpenStatement s;
    return s.Open() && s->ExecuteDirect(RecordIndexStatement(dialect, product)) && ReleaseStatement(s);
}
