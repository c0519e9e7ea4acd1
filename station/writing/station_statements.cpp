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

// " IN (?, ...)", the texts a pool may keep meid under its values, added to statement.
ValuedStatement& InFormsOf(ValuedStatement& statement, std::string_view meid)
{
    std::string list;
    for (const std::string& form : MeidCaseForms(meid)) {
        list += list.empty() ? "?" : ", ?";
        statement.values.emplace_back(form);
    }
    statement.text += " IN (" + list + ")";
    return statement;
}

} // namespace

ValuedStatement PoolStatusStatement(Dialect dialect, std::string_view product, std::string_view meid, PoolStatus status)
{
    ValuedStatement statement{"UPDATE " + QuotedTable(dialect, SqlTable::kPool, product) + " SET " +
                                  PoolStatusIs(status) + " WHERE M_MEID",
                              {}};
    return InFormsOf(statement, meid);
}

ValuedStatement PoolInUseStatement(Dialect dialect, std::string_view product, std::string_view meid,
                                   std::string_view sn, bool onlyUnproduced)
{
    ValuedStatement statement{"UPDATE " + QuotedTable(dialect, SqlTable::kPool, product) + " SET " +
                                  PoolStatusIs(kPoolInUse) + ", M_SN = ? WHERE M_MEID",
                              {std::string(sn.substr(0, 20))}};
    InFormsOf(statement, meid);
    if (onlyUnproduced) statement.text += " AND " + PoolStatusIn({kPoolFree, kPoolTaken});
    return statement;
}

std::string PoolMeidNotFreeCondition(std::string_view meid)
{
    return "WHERE M_MEID" + InForms(meid) + " AND " + PoolStatusIsNot(kPoolFree);
}

ValuedStatement ReserveStatement(Dialect dialect, std::string_view product, std::string_view meid, std::string_view sn,
                                 std::string_view time)
{
    const std::string table = QuotedTable(dialect, SqlTable::kReservation);
    const std::string upper = UpperMeid(meid);
    ValuedStatement statement{"INSERT INTO " + table + " (S_MEID, S_SN, S_Project, S_Datetime) ",
                              {upper, std::string(sn), std::string(product), std::string(time)}};
    // Two stations reserving one MEID at the same moment: the key keeps the first, the
    // second inserts nothing. SQL Server holds the key's range from the test to the insert.
    if (dialect == Dialect::kSqlServer) {
        statement.text += "SELECT ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM " + table +
                          " WITH (UPDLOCK, HOLDLOCK) WHERE S_MEID = ?)";
        statement.values.emplace_back(upper);
    } else {
        statement.text += "VALUES (?, ?, ?, ?) ON CONFLICT (S_MEID) DO NOTHING";
    }
    return statement;
}

ValuedStatement UnreserveStatement(Dialect dialect, std::string_view product, std::string_view meid,
                                   std::string_view sn)
{
    return {"DELETE FROM " + QuotedTable(dialect, SqlTable::kReservation) +
                " WHERE S_MEID = ? AND S_SN = ? AND S_Project = ?",
            {UpperMeid(meid), std::string(sn), std::string(product)}};
}

ValuedStatement ProductionRecordStatement(Dialect dialect, std::string_view product, std::string_view meid,
                                          std::string_view sn, const std::tm& recorded)
{
    return {"INSERT INTO " + QuotedTable(dialect, SqlTable::kProduction, product) +
                " (M_IMEIMEID, M_SN, M_IMEIMEID_Datetime) VALUES (?, ?, " + DatetimeMarker(dialect) + ")",
            {UpperMeid(meid), std::string(sn), DatetimeText(dialect, recorded)}};
}

std::optional<ValuedStatement> ReworkStatement(Dialect dialect, std::string_view product, std::string_view meid,
                                               int step)
{
    if (step != 1 && step != 2) return std::nullopt;
    const std::string table = QuotedTable(dialect, SqlTable::kRework, product);
    return ValuedStatement{"UPDATE " + table + " SET R_Status = " + std::to_string(step) +
                               " WHERE UPPER(R_Value) = ? AND R_Status = " + std::to_string(step - 1),
                           {UpperMeid(meid)}};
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
