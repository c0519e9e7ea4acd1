// The station's statement texts; see station_statements.h.
#include "station_statements.h"

#include <cstdio>
#include "meid_text.h"

namespace {

std::string Quoted(std::string_view name, char open, char close)
{
    std::string quoted(1, open);
    for (char c : name) {
        quoted += c;
        if (c == close) quoted += close;
    }
    quoted += close;
    return quoted;
}

std::string TableName(std::string_view base, std::string_view product)
{
    return std::string(base) + std::string(product);
}

// " IN ('form', ...)" of the texts a pool may keep meid under.
std::string InForms(std::string_view meid)
{
    std::string list;
    for (const std::string& form : MeidCaseForms(meid)) list += (list.empty() ? "" : ", ") + TextLiteral(form);
    return " IN (" + list + ")";
}

} // namespace

SqlDialect DialectOfServerName(std::string_view serverName)
{
    if (serverName.starts_with("sqlite:")) return SqlDialect::kSqlite;
    if (serverName.starts_with("postgresql:")) return SqlDialect::kPostgresql;
    return SqlDialect::kSqlServer;
}

std::string TextLiteral(std::string_view text)
{
    return Quoted(text, '\'', '\'');
}

std::string QuotedTable(SqlDialect dialect, std::string_view base, std::string_view product)
{
    const std::string name = TableName(base, product);
    return dialect == SqlDialect::kSqlServer ? Quoted(name, '[', ']') : Quoted(name, '"', '"');
}

std::string PoolStatusStatement(SqlDialect dialect, std::string_view product, std::string_view meid, int status)
{
    return "UPDATE " + QuotedTable(dialect, "MEIDBlock_", product) + " SET M_MEIDStat = " + std::to_string(status) +
           " WHERE M_MEID" + InForms(meid);
}

std::string PoolInUseStatement(SqlDialect dialect, std::string_view product, std::string_view meid, std::string_view sn,
                               bool onlyUnproduced)
{
    return "UPDATE " + QuotedTable(dialect, "MEIDBlock_", product) +
           " SET M_MEIDStat = 9, M_SN = " + TextLiteral(sn.substr(0, 20)) + " WHERE M_MEID" + InForms(meid) +
           (onlyUnproduced ? " AND M_MEIDStat IN (0, 1)" : "");
}

std::string PoolMeidNotFreeCondition(std::string_view meid)
{
    return "WHERE M_MEID" + InForms(meid) + " AND M_MEIDStat <> 0";
}

std::string ReserveStatement(SqlDialect dialect, std::string_view product, std::string_view meid, std::string_view sn,
                             std::string_view time)
{
    const std::string table = QuotedTable(dialect, "MEIDReserve", "");
    const std::string upper = TextLiteral(UpperMeid(meid));
    const std::string values = upper + ", " + TextLiteral(sn) + ", " + TextLiteral(product) + ", " + TextLiteral(time);
    const std::string into = "INSERT INTO " + table + " (S_MEID, S_SN, S_Project, S_Datetime) ";
    // Two stations reserving one MEID at the same moment: the key keeps the first, the
    // second inserts nothing. SQL Server holds the key's range from the test to the insert.
    if (dialect == SqlDialect::kSqlServer)
        return into + "SELECT " + values + " WHERE NOT EXISTS (SELECT 1 FROM " + table +
               " WITH (UPDLOCK, HOLDLOCK) WHERE S_MEID = " + upper + ")";
    return into + "VALUES (" + values + ") ON CONFLICT (S_MEID) DO NOTHING";
}

std::string UnreserveStatement(SqlDialect dialect, std::string_view product, std::string_view meid, std::string_view sn)
{
    return "DELETE FROM " + QuotedTable(dialect, "MEIDReserve", "") +
           " WHERE S_MEID = " + TextLiteral(UpperMeid(meid)) + " AND S_SN = " + TextLiteral(sn) +
           " AND S_Project = " + TextLiteral(product);
}

std::string DatetimeLiteral(SqlDialect dialect, const std::tm& time)
{
    char text[64];
    std::snprintf(text, sizeof text, "'%04d-%02d-%02d%c%02d:%02d:%02d'", time.tm_year + 1900, time.tm_mon + 1,
                  time.tm_mday, dialect == SqlDialect::kSqlServer ? 'T' : ' ', time.tm_hour, time.tm_min,
                  time.tm_sec);
    return text;
}

std::string ProductionRecordStatement(SqlDialect dialect, std::string_view product, std::string_view meid,
                                      std::string_view sn, const std::tm& recorded)
{
    return "INSERT INTO " + QuotedTable(dialect, "Project_", product) +
           " (M_IMEIMEID, M_SN, M_IMEIMEID_Datetime) VALUES (" + TextLiteral(UpperMeid(meid)) + ", " + TextLiteral(sn) +
           ", " + DatetimeLiteral(dialect, recorded) + ")";
}

std::string ReworkStatement(SqlDialect dialect, std::string_view product, std::string_view meid, int step)
{
    if (step != 1 && step != 2) return {};
    const std::string table = QuotedTable(dialect, "Rework_", product);
    return "UPDATE " + table + " SET R_Status = " + std::to_string(step) +
           " WHERE UPPER(R_Value) = " + TextLiteral(UpperMeid(meid)) + " AND R_Status = " + std::to_string(step - 1);
}

std::string ReworkTableCondition(SqlDialect dialect, std::string_view product)
{
    const std::string name = TextLiteral(TableName("Rework_", product));
    std::string text = "WHERE 1 = 0 UNION ALL SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM ";
    switch (dialect) {
    case SqlDialect::kSqlServer: return text + "sysobjects WHERE name = " + name + " AND type = 'U'";
    case SqlDialect::kPostgresql:
        return text + "information_schema.tables WHERE table_schema = current_schema() AND table_name = " + name +
               " AND table_type = 'BASE TABLE'";
    case SqlDialect::kSqlite: break;
    }
    return text + "sqlite_master WHERE type = 'table' AND name = " + name;
}
