// SQL_CreateTable behind the export: the base names and column texts of the five tables
// (rebuilt at every call by IntialTableStru) and the creation of each missing one, then
// of the reservation and rework log tables.
#include "database_session.h"
#include "library_state.h"
#include "odbc_error.h"
#include "pool_index.h"
#include "product_name.h"
#include "table_schema.h"

#include <cstdio>
#include <cstring>
#include <new>

// The tables' base names and their column lists, in creation order.
char tablename[5][20] = {};
char TableStruct[5][2056] = {};

namespace {
constexpr std::size_t kMaxStatement = 2047;

int CreateFailed(const std::string& description)
{
    SetLastDatabaseError(description);
    ShowError();
    return 93;
}

// Runs one statement whose result rows are of no interest; false when it failed.
bool RunPlain(const char* text)
{
    OpenStatement s;
    const bool ran = s.Open() && s->ExecuteDirect(text);
    if (ran) s.Release();
    return ran;
}

// On PostgreSQL, stations of a new product starting at the same moment take turns to
// create its tables: two creations of one table, or two unnamed indexes of it, clash in
// the catalogue. The lock belongs to the session, so a connection that breaks gives it up.
constexpr const char* kTakeCreationTurn = "SELECT pg_advisory_lock(7)";
constexpr const char* kEndCreationTurn = "SELECT pg_advisory_unlock(7)";
} // namespace

void IntialTableStru()
{
    Dialect dialect = CurrentDialect();
    const auto& tables = ProductionTables();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        std::string columns = ColumnList(dialect, tables[i]);
        std::snprintf(tablename[i], sizeof tablename[i], "%s", std::string(TableBaseName(tables[i].table)).c_str());
        std::snprintf(TableStruct[i], sizeof TableStruct[i], "%s", columns.c_str());
    }
}

namespace {
// Creates table named name with its columns when the database has no such table; a new
// pool gets its index, the production records theirs whenever they lack it. 0, or the
// library's code after the box.
int CreateOne(Dialect dialect, const TableDefinition& table, const std::string& name, const std::string& columns,
              const std::string& product)
{
    CreateTableText statement;
    try {
        statement = CreateTableStatement(dialect, name, columns);
    } catch (const std::bad_alloc&) {
        return 94;
    }
    std::size_t maxName = MaxTableNameBytes(dialect);
    if (maxName != 0 && name.size() > maxName)
        return CreateFailed("The table name " + name + " is longer than the database keeps (" +
                            std::to_string(maxName) + " bytes)");
    if (statement.text.size() > kMaxStatement)
        return CreateFailed("The statement creating table " + name + " is too long");

    // A new pool gets its index; one found already stays as it is.
    bool isNew = false;
    if (IsPoolTable(table) || IsRecordTable(table)) {
        std::optional<bool> exists = TableExists(name);
        if (!exists) {
            ShowError();
            return 93;
        }
        isNew = !*exists;
    }
    OpenStatement s;
    bool ran = s.Open();
    if (ran && statement.nameIsParameter) {
        ran = s->Prepare(statement.text) && s->BindText(1, name) && s->Execute();
    } else if (ran) {
        ran = s->ExecuteDirect(statement.text);
    }
    if (ran) s.Release();
    if (ran && isNew && IsPoolTable(table)) ran = CreatePoolIndex(product);
    if (ran && IsRecordTable(table)) ran = CreateRecordIndex(product);
    if (!ran) {
        ShowError();
        return 93;
    }
    return 0;
}

int CreateEachTable(const char* project, Dialect dialect)
{
    std::string product = project != nullptr ? project : "";
    try {
        const auto& tables = ProductionTables();
        for (std::size_t i = 0; i < tables.size(); ++i)
            if (int result = CreateOne(dialect, tables[i], TableName(tables[i], product), TableStruct[i], product))
                return result;
        for (const TableDefinition& table : GuardTables())
            if (int result = CreateOne(dialect, table, TableName(table, product), ColumnList(dialect, table), product))
                return result;
    } catch (const std::bad_alloc&) {
        return 94;
    }
    return 0;
}
} // namespace

int CreateTables(const char* project)
{
    // A name the station could not use is refused before anything is made, so that no
    // tool makes tables that no station can reach.
    const std::string product = project != nullptr ? project : "";
    if (const std::string problem = ProductNameProblem(product); !problem.empty())
        return CreateFailed("The product name \"" + product + "\" " + problem + "; no table is made");
    IntialTableStru();
    const Dialect dialect = CurrentDialect();
    if (dialect != Dialect::kPostgresql) return CreateEachTable(project, dialect);
    if (!RunPlain(kTakeCreationTurn)) {
        ShowError();
        return 93;
    }
    int result = CreateEachTable(project, dialect);
    if (!RunPlain(kEndCreationTurn) && result == 0) {
        ShowError();
        result = 93;
    }
    return result;
}
