// The station's statement texts; see station_statements.h.
#include "station_statements.h"

#include "meid_text.h"

namespace {

// " IN ('form', ...)" of the texts a pool may keep meid under.
std::string InForms(std::string_view meid)
{
    std::string list;
    for (const std::string& form : MeidCaseForms(meid)) list += (list.empty() ? "" : ", ") + TextLiteral(form);
    return " IN (" + list + ")";
}

} // namespace

std::string PoolStatusStatement(Dialect dialect, std::string_view product, std::string_view meid, PoolStatus status)
{
    return "UPDATE " + QuotedTable(dialect, SqlTable::kPool, product) + " SET " + PoolStatusIs(status) +
           " WHERE M_MEID" + InForms(meid);
}

std::string PoolInUseStatement(Dialect dialect, std::string_view product, std::string_view meid, std::string_view sn,
                               bool onlyUnproduced)
{
    return "UPDATE " + QuotedTable(dialect, SqlTable::kPool, product) + " SET " + PoolStatusIs(kPoolInUse) +
           ", M_SN = " + TextLiteral(sn.substr(0, 20)) + " WHERE M_MEID" + InForms(meid) +
           (onlyUnproduced ? " AND " + PoolStatusIn({kPoolFree, kPoolTaken}) : "");
}

std::string PoolMeidNotFreeCondition(std::string_view meid)
{
    return "WHERE M_MEID" + InForms(meid) + " AND " + PoolStatusIsNot(kPoolFree);
}

std::string ReserveStatement(Dialect dialect, std::string_view product, std::string_view meid, std::string_view sn,
                             std::string_view time)
{
    const std::string table = QuotedTable(dialect, SqlTable::kReservation);
    const std::string upper = TextLiteral(UpperMeid(meid));
    const std::string values = upper + ", " + TextLiteral(sn) + ", " + TextLiteral(product) + ", " + TextLiteral(time);
    const std::string into = "INSERT INTO " + table + " (S_MEID, S_SN, S_Project, S_Datetime) ";
    // Two stations reserving one MEID at the same moment: the key keeps the first, the
    // second inserts nothing. SQL Server holds the key's range from the test to the insert.
    if (dialect == Dialect::kSqlServer)
        return into + "SELECT " + values + " WHERE NOT EXISTS (SELECT 1 FROM " + table +
               " WITH (UPDLOCK, HOLDLOCK) WHERE S_MEID = " + upper + ")";
    return into + "VALUES (" + values + ") ON CONFLICT (S_MEID) DO NOTHING";
}

std::string UnreserveStatement(Dialect dialect, std::string_view product, std::string_view meid, std::string_view sn)
{
    return "DELETE FROM " + QuotedTable(dialect, SqlTable::kReservation) +
           " WHERE S_MEID = " + TextLiteral(UpperMeid(meid)) + " AND S_SN = " + TextLiteral(sn) +
           " AND S_Project = " + TextLiteral(product);
}

std::string ProductionRecordStatement(Dialect dialect, std::string_view product, std::string_view meid,
                                      std::string_view sn, const std::tm& recorded)
{
    return "INSERT INTO " + QuotedTable(dialect, SqlTable::kProduction, product) +
           " (M_IMEIMEID, M_SN, M_IMEIMEID_Datetime) VALUES (" + TextLiteral(UpperMeid(meid)) + ", " + TextLiteral(sn) +
           ", " + DatetimeLiteral(dialect, recorded) + ")";
}

std::string ReworkStatement(Dialect dialect, std::string_view product, std::string_view meid, int step)
{
    if (step != 1 && step != 2) return {};
    const std::string table = QuotedTable(dialect, SqlTable::kRework, product);
    return "UPDATE " + table + " SET R_Status = " + std::to_string(step) +
           " WHERE UPPER(R_Value) = " + TextLiteral(UpperMeid(meid)) + " AND R_Status = " + std::to_string(step - 1);
}

std::string ReworkTableCondition(Dialect dialect, std::string_view product)
{
    const std::string name = TextLiteral(TableName(SqlTable::kRework, product));
    std::string text = "WHERE 1 = 0 UNION ALL SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM ";
    switch (dialect) {
    case Dialect::kSqlServer: return text + "sysobjects WHERE name = " + name + " AND type = 'U'";
    case Dialect::kPostgresql:
        return text + "information_schema.tables WHERE table_schema = current_schema() AND table_name = " + name +
               " AND table_type = 'BASE TABLE'";
    case Dialect::kSqlite: break;
    }
    return text + "sqlite_master WHERE type = 'table' AND name = " + name;
}
