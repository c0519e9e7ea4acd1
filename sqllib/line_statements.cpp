// The line lookups; see line_statements.h. Each lookup casts its text column to one type,
// so that tables of older layouts join the union whatever their column's type.
#include "line_statements.h"

#include "pool_statements.h"
#include "sql_tables.h"

#include <strings.h>

namespace {

// Begins a lookup with the same three columns each time: the kind, the foreign mark and one text,
// so that the rows of a union can be told apart by their first column. foreign is spliced in as
// SQL, not bound as a value.
std::string Head(Dialect dialect, int kind, const std::string& foreign, const char* column)
{
    return "SELECT " + std::to_string(kind) + ", " + foreign + ", CAST(" + column + " AS " +
           ColumnType(dialect, "nvarchar(50)") + ") FROM ";
}

const char* Flag(bool foreign)
{
    return foreign ? "1" : "0";
}

// The names of the line's tables; ! escapes LIKE's _ in all three dialects.
std::string TablePatterns(const std::string& name)
{
    // Unescaped, _ matches any one character, and 'Project_%' would take the shared table Projects
    // too.
    return "(" + name + " LIKE 'Project!_%' ESCAPE '!' OR " + name + " LIKE 'MEIDBlock!_%' ESCAPE '!' OR " + name +
           " LIKE 'MEIDReserve%')";
}

constexpr const char* kColumns = " IN ('m_sn', 'm_imeimeid', 'm_meid', 'm_meidstat', 's_meid', 's_sn', 's_project')";

} // namespace

std::string LineTablesQuery(Dialect dialect)
{
    switch (dialect) {
    case Dialect::kSqlServer:
        return "SELECT o.name, LOWER(c.name) FROM sysobjects AS o JOIN sys.columns AS c ON c.object_id = o.id WHERE "
               "o.type = 'U' AND " +
               TablePatterns("o.name") + " AND LOWER(c.name)" + kColumns;
    // The catalogue's own tables: information_schema's views cost a good deal more.
    case Dialect::kPostgresql:
        // Dropped columns stay in pg_attribute and system columns have numbers below 1, so both
        // are filtered out. attname is compared as stored, because the unquoted column names in
        // the lookups fold to lower case here.
        return "SELECT c.relname, a.attname FROM pg_catalog.pg_class AS c JOIN pg_catalog.pg_attribute AS a ON "
               "a.attrelid = c.oid WHERE c.relnamespace = (SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = "
               "current_schema()) AND c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped AND " +
               TablePatterns("c.relname") + " AND a.attname" + kColumns;
    case Dialect::kSqlite: break;
    }
    return "SELECT m.name, lower(c.name) FROM sqlite_master AS m, pragma_table_info(m.name) AS c WHERE m.type = "
           "'table' AND " +
           TablePatterns("m.name") + " AND lower(c.name)" + kColumns;
}

bool SameTableName(Dialect dialect, std::string_view a, std::string_view b)
{
    // Quoted names keep their case in PostgreSQL, so Project_A and Project_a are two tables there.
    if (dialect == Dialect::kPostgresql) return a == b;
    // The sizes are compared first: a view need not be terminated, and strncasecmp alone would
    // accept a mere prefix.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string RecordLookup(Dialect dialect, const std::string& table, bool foreign)
{
    // UPPER on the column finds rows kept in lower case, so the value bound must itself be in
    // upper case.
    return Head(dialect, kLineRecord, Flag(foreign), "M_SN") + QuoteIdentifier(dialect, table) +
           " WHERE UPPER(M_IMEIMEID) = ?";
}

std::string ReservationLookup(Dialect dialect)
{
    // The first marker takes the project and the second the MEID. A row whose S_Project is NULL
    // gets 1, as the comparison is not true.
    return Head(dialect, kLineReservation, "CASE WHEN S_Project = ? THEN 0 ELSE 1 END", "S_SN") +
           ReserveTable(dialect) + " WHERE S_MEID = ?";
}

std::string OldReservationLookup(Dialect dialect, const std::string& table, bool foreign)
{
    return Head(dialect, kLineReservation, Flag(foreign), "S_SN") + QuoteIdentifier(dialect, table) +
           " WHERE S_MEID = ?";
}

std::string PoolRowLookup(Dialect dialect, const std::string& table, std::size_t forms)
{
    // The mark is fixed at 1, so this suits only another product's pool. The forms markers come
    // before anything else to bind.
    return Head(dialect, kLinePoolRow, "1", "M_SN") + QuoteIdentifier(dialect, table) + " WHERE M_MEID IN " +
           Markers(forms) + " AND " + PoolStatusIsNot(kPoolFree);
}

std::string SerialLookup(Dialect dialect, const std::string& table)
{
    // The text is the MEID recorded with the serial number, the reverse of RecordLookup.
    return Head(dialect, kLineSerial, "0", "M_IMEIMEID") + QuoteIdentifier(dialect, table) + " WHERE M_SN = ?";
}
