// The station's statement texts; see station_statements.h.
#include "station_statements.h"

#include <cstdio>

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
           " WHERE M_MEID = " + TextLiteral(meid);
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
           " (M_IMEIMEID, M_SN, M_IMEIMEID_Datetime) VALUES (" + TextLiteral(meid) + ", " + TextLiteral(sn) + ", " +
           DatetimeLiteral(dialect, recorded) + ")";
}

std::string ReworkStatement(SqlDialect dialect, std::string_view product, std::string_view meid, int step)
{
    if (step != 1 && step != 2) return {};
    const std::string table = QuotedTable(dialect, "Rework_", product);
    return "UPDATE " + table + " SET R_Status = " + std::to_string(step) + " WHERE R_Value = " + TextLiteral(meid) +
           " AND R_Status = " + std::to_string(step - 1);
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
