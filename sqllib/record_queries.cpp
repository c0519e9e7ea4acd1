// The record queries: the rows of one table that match the caller's condition, their
// number, and one of them copied into a record of the exported layout, field by field
// (text cut to its width, int, float). datetime columns are selected as text of one form,
// YYYY-MM-DD HH:MM:SS, where the database keeps them as dates. The production record's
// M_FT_Datetime has no column: it is selected as the empty text.
#include "library_state.h"
#include "odbc_error.h"
#include "pool_operations.h"
#include "pool_runner.h"
#include "table_schema.h"

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

WorkOrderRecord WorkOrderStru = {};
ProjectRecord ProjectStru = {};
MEIDBlockRecord MEIDBlockStru = {};
MEIDBlockInfoRecord MEIDBlockinfoStru = {};
char ProjectsStru[512] = {};

namespace {

// The kind picks the bind call in Query, and with it the C type the record's member must have.
enum class FieldKind { kText, kInt, kFloat };

// One column of a SELECT and the place in the record its value goes to. SelectText and Query both
// walk the same list, so an entry's position is also its column number, less one. The list may be
// in any order, since each entry carries its own offset.
struct Field {
    const char* column; // null: no column, the empty text
    FieldKind kind;
    // Counted in bytes from the start of the record.
    std::size_t offset;
    // The size of the member's array in bytes, used for text only; the other kinds leave it 0.
    int width;
};

// The field of a record, its offset and width taken from the exported layout.
// clang-format off
#define TEXT(Record, name, column) Field{column, FieldKind::kText, offsetof(Record, name), sizeof(Record::name)}
// The member has to be an int: Query casts its address to int* without any check by the compiler.
#define INT(Record, name, column) Field{column, FieldKind::kInt, offsetof(Record, name), 0}
// The same holds here for float.
#define FLOAT(Record, name, column) Field{column, FieldKind::kFloat, offsetof(Record, name), 0}
// clang-format on

const Field kWorkOrderFields[] = {
    TEXT(WorkOrderRecord, WO_ID, "WO_ID"),
    TEXT(WorkOrderRecord, WO_FactoryID, "WO_FactoryID"),
    TEXT(WorkOrderRecord, WO_Model, "WO_Model"),
    TEXT(WorkOrderRecord, WO_Project, "WO_Project"),
    INT(WorkOrderRecord, WO_Platform, "WO_Platform"),
    TEXT(WorkOrderRecord, WO_SWV, "WO_SWV"),
    INT(WorkOrderRecord, WO_ROHS, "WO_ROHS"),
    TEXT(WorkOrderRecord, WO_Country, "WO_Country"),
    TEXT(WorkOrderRecord, WO_OrderID, "WO_OrderID"),
    TEXT(WorkOrderRecord, WO_Charger, "WO_Charger"),
    TEXT(WorkOrderRecord, WO_Battery, "WO_Battery"),
    FLOAT(WorkOrderRecord, WO_BoxWeight, "WO_BoxWeight"),
    FLOAT(WorkOrderRecord, WO_ItemWeight, "WO_ItemWeight"),
    TEXT(WorkOrderRecord, WO_Datetime, "WO_Datetime"),
    INT(WorkOrderRecord, WO_BoxCapacity, "WO_BoxCapacity"),
    INT(WorkOrderRecord, WO_CountTotal, "WO_CountTotal"),
    TEXT(WorkOrderRecord, WO_BoxIDPrefix, "WO_BoxIDPrefix"),
    TEXT(WorkOrderRecord, WO_BoxIDNow, "WO_BoxIDNow"),
    TEXT(WorkOrderRecord, WO_BoxIDStart, "WO_BoxIDStart"),
    TEXT(WorkOrderRecord, WO_ItemColor, "WO_ItemColor"),
    INT(WorkOrderRecord, WO_CountNow, "WO_CountNow"),
    INT(WorkOrderRecord, WO_BoxCount, "WO_BoxCount"),
    TEXT(WorkOrderRecord, WO_BOM, "WO_BOM"),
    TEXT(WorkOrderRecord, WO_HWV, "WO_HWV"),
    TEXT(WorkOrderRecord, WO_SPC01, "WO_SPC01"),
    TEXT(WorkOrderRecord, WO_SPC02, "WO_SPC02"),
    TEXT(WorkOrderRecord, WO_SPC03, "WO_SPC03"),
    TEXT(WorkOrderRecord, WO_SPC04, "WO_SPC04"),
    TEXT(WorkOrderRecord, WO_SPC05, "WO_SPC01"),
    TEXT(WorkOrderRecord, WO_SPC06, "WO_SPC02"),
    TEXT(WorkOrderRecord, WO_SPC07, "WO_SPC03"),
    TEXT(WorkOrderRecord, WO_SPC08, "WO_SPC04"),
    TEXT(WorkOrderRecord, WO_SPC09, "WO_SPC01"),
    TEXT(WorkOrderRecord, WO_SPC10, "WO_SPC02"),
};

const Field kProjectFields[] = {
    TEXT(ProjectRecord, M_SN, "M_SN"),
    TEXT(ProjectRecord, M_SN_Datetime, "M_SN_Datetime"),
    TEXT(ProjectRecord, M_IMEIMEID, "M_IMEIMEID"),
    TEXT(ProjectRecord, M_IMEIMEID_Datetime, "M_IMEIMEID_Datetime"),
    TEXT(ProjectRecord, M_NAL, "M_NAL"),
    TEXT(ProjectRecord, M_NAL_Datetime, "M_NAL_Datetime"),
    INT(ProjectRecord, M_BT_Flag, "MM_BT_Flag"),
    TEXT(ProjectRecord, M_BT_Datetime, "M_BT_Datetime"),
    INT(ProjectRecord, M_FT_Flag, "M_FT_Flag"),
    TEXT(ProjectRecord, M_FT_Datetime, nullptr),
    TEXT(ProjectRecord, M_BIID, "M_BIID"),
    TEXT(ProjectRecord, M_BI_Datetime, "M_BI_Datetime"),
    TEXT(ProjectRecord, M_WOID, "M_WOID"),
    TEXT(ProjectRecord, M_PhoneNumber, "M_PhoneNumber"),
    TEXT(ProjectRecord, M_WapPassword, "M_WapPassword"),
    TEXT(ProjectRecord, M_BTAddr, "M_BTAddr"),
    TEXT(ProjectRecord, M_SMLFile, "M_SMLFile"),
    TEXT(ProjectRecord, M_SMLPASS, "M_SMLPASS"),
    TEXT(ProjectRecord, M_ESN, "M_ESN"),
    TEXT(ProjectRecord, M_AKey, "M_AKey"),
    TEXT(ProjectRecord, M_ChargerSN, "M_ChargerSN"),
    TEXT(ProjectRecord, M_BatterySN, "M_BatterySN"),
    TEXT(ProjectRecord, M_SPC1, "M_SPC1"),
    TEXT(ProjectRecord, M_SPC2, "M_SPC2"),
    TEXT(ProjectRecord, M_SPC3, "M_SPC3"),
    TEXT(ProjectRecord, M_SPC4, "M_SPC4"),
    TEXT(ProjectRecord, M_SPC5, "M_SPC5"),
};

// The members are not all named like their columns: MEIDStat is read from M_MEIDStat and M_BTAddr
// from M_BlueTooth. Renaming a member leaves the SQL as it is, while a changed string changes the
// query.
const Field kPoolFields[] = {
    TEXT(MEIDBlockRecord, M_Project, "M_Project"),
    TEXT(MEIDBlockRecord, M_WO, "M_MO"),
    TEXT(MEIDBlockRecord, M_MEID, "M_MEID"),
    INT(MEIDBlockRecord, MEIDStat, "M_MEIDStat"),
    TEXT(MEIDBlockRecord, M_SN, "M_SN"),
    TEXT(MEIDBlockRecord, M_ESN, "M_ESN"),
    TEXT(MEIDBlockRecord, M_AKEY, "M_AKEY"),
    TEXT(MEIDBlockRecord, M_NAL, "M_NAL"),
    TEXT(MEIDBlockRecord, M_SPC1, "M_SPC1"),
    TEXT(MEIDBlockRecord, M_SPC2, "M_SPC2"),
    TEXT(MEIDBlockRecord, M_SPC3, "M_SPC3"),
    TEXT(MEIDBlockRecord, M_BTAddr, "M_BlueTooth"),
    TEXT(MEIDBlockRecord, M_PhoneNumber, "M_PhoneNumber"),
    TEXT(MEIDBlockRecord, M_WAPPassword, "M_WAPPassword"),
    TEXT(MEIDBlockRecord, M_AllocatedTime, "M_AllocatedTime"),
    TEXT(MEIDBlockRecord, M_ProductDate, "M_ProductDate"),
};

// These rows come from the one block table all products share, so M_Project is read as a column
// and is not part of the table's name.
const Field kBlockFields[] = {
    TEXT(MEIDBlockInfoRecord, M_WO, "M_WO"),
    TEXT(MEIDBlockInfoRecord, M_Project, "M_Project"),
    TEXT(MEIDBlockInfoRecord, M_StartMEID, "M_StartMEID"),
    TEXT(MEIDBlockInfoRecord, M_EndMEID, "M_EndMEID"),
    TEXT(MEIDBlockInfoRecord, M_StartSN, "M_StartSN"),
    TEXT(MEIDBlockInfoRecord, M_EndSN, "M_EndSN"),
    TEXT(MEIDBlockInfoRecord, M_AllocatedTime, "M_AllocatedTime"),
    INT(MEIDBlockInfoRecord, M_Quantity, "M_Quantity"),
};

#undef TEXT
#undef INT
#undef FLOAT

// The longest statement accepted, with the column list and the caller's condition counted
// together: 2047 characters pass, 2048 do not. The error text in Query repeats the number.
constexpr std::size_t kMaxStatement = 2047;

// Both the name and the type are compared exactly, letter case included. A column spelled
// differently from its table definition counts as no datetime and would be selected in the
// database's own form.
bool IsDatetime(const TableDefinition& table, std::string_view column)
{
    for (const ColumnDefinition& c : table.columns)
        if (column == c.name) return std::string_view(c.type) == "datetime";
    return false;
}

// A datetime column as YYYY-MM-DD HH:MM:SS. SQLite keeps the text it was given: a text
// it reads as a date comes in the same form, any other as it was written.
std::string DatetimeText(Dialect dialect, const std::string& column)
{
    switch (dialect) {
    // Style 120 is the form YYYY-MM-DD HH:MM:SS, which is exactly 19 characters long.
    case Dialect::kSqlServer: return "CONVERT(varchar(19), " + column + ", 120)";
    case Dialect::kPostgresql: return "to_char(" + column + ", 'YYYY-MM-DD HH24:MI:SS')";
    case Dialect::kSqlite: break;
    }
    // strftime gives NULL for a text it cannot read as a date, and COALESCE then falls back to the
    // column. "2024-03-05" comes as "2024-03-05 00:00:00", while "n/a" stays "n/a".
    return "COALESCE(strftime('%Y-%m-%d %H:%M:%S', " + column + "), " + column + ")";
}

// The condition is appended as it stands, so it brings its own keyword, as in "WHERE WO_ID = '7'
// ORDER BY WO_ID"; null selects the whole table. Only the selected columns are turned into date
// text: a condition on a datetime column still compares the stored value.
std::string SelectText(Dialect dialect, const TableDefinition& table, std::span<const Field> fields,
                       const std::string& quotedTable, const char* condition)
{
    std::string text = "SELECT ";
    for (const Field& f : fields) {
        // The address tells the first field from the rest, so f has to stay a reference; a copy
        // would never match.
        if (&f != fields.data()) text += ", ";
        // The empty text keeps the field's place in the list. Leaving it out would shift the
        // number of each column after it.
        if (f.column == nullptr) text += "''";
        else if (IsDatetime(table, f.column)) text += DatetimeText(dialect, f.column);
        else text += f.column;
    }
    text += " FROM " + quotedTable + " ";
    if (condition != nullptr) text += condition;
    return text;
}

// Query's failures end here: the error is shown and the caller gets -1. Where no database call has
// failed, the message has to be set first.
int Failed()
{
    ShowError();
    return -1;
}

// Runs the SELECT, binds each column straight to its member in record and fetches the one row
// asked for, so no buffer lies between. The result is 0 or -1.
int Query(int table, std::span<const Field> fields, const std::string& product, const char* condition, void* record,
          int recordIndex, int* numRecs)
{
    Dialect dialect = CurrentDialect();
    // table is a position in ProductionTables(), and the callers below pass it as a bare number.
    // It has to name the table that fields describes, because the datetime columns are looked up
    // in this definition.
    const TableDefinition& definition = ProductionTables()[static_cast<std::size_t>(table)];
    std::string text =
        SelectText(dialect, definition, fields, QuotedTable(dialect, definition.table, product), condition);
    if (text.size() > kMaxStatement) {
        SetLastDatabaseError("The query is longer than 2047 characters");
        return Failed();
    }
    // A null record is refused even when the caller wants nothing but the number of rows.
    if (record == nullptr) {
        SetLastDatabaseError("No record to copy into");
        return Failed();
    }
    OpenStatement s;
    if (!s.Open() || !s->ExecuteDirect(text)) return Failed();
    auto* base = static_cast<char*>(record);
    // One status for each column, sized before the binding because the statement is given the
    // elements' addresses; growing the vector later would leave those pointing at freed memory.
    std::vector<int> statuses(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        // Result columns are numbered from 1, the fields from 0.
        int column = static_cast<int>(i) + 1;
        switch (f.kind) {
        case FieldKind::kText: s->BindColumnText(column, f.width, base + f.offset, &statuses[i]); break;
        case FieldKind::kInt: s->BindColumnInt(column, reinterpret_cast<int*>(base + f.offset), &statuses[i]); break;
        case FieldKind::kFloat:
            s->BindColumnFloat(column, reinterpret_cast<float*>(base + f.offset), &statuses[i]);
            break;
        }
    }
    // A negative number means the count could not be had, and *numRecs is then left as it was.
    int records = s->NumberOfRecords();
    if (records < 0) return Failed();
    // Set before the fetch, so a caller whose recordIndex cannot be fetched gets -1 but still
    // learns the number of rows.
    if (numRecs != nullptr) *numRecs = records;
    // With no matching row nothing is fetched, recordIndex is not looked at, and the call still
    // succeeds. The caller has to read *numRecs to tell this from a filled record.
    if (records > 0 && !s->FetchRecord(recordIndex)) return Failed();
    // A failed release makes the call fail although the record may be filled by then.
    return ReleaseStatement(s) ? 0 : Failed();
}

} // namespace

// The work orders are one table for all products, hence the empty product name.
int GetWorkOrders(const char* condition, WorkOrderRecord* record, int recordIndex, int* numRecs)
{
    return Query(2, kWorkOrderFields, "", condition, record, recordIndex, numRecs);
}

// A null project is taken as the empty name, which keeps std::string from being built from a null
// pointer.
int GetProjectRecords(const char* project, const char* condition, ProjectRecord* record, int recordIndex, int* numRecs)
{
    return Query(0, kProjectFields, project != nullptr ? project : "", condition, record, recordIndex, numRecs);
}

int GetPoolRecords(const char* project, const char* condition, MEIDBlockRecord* record, int recordIndex, int* numRecs)
{
    return Query(1, kPoolFields, project != nullptr ? project : "", condition, record, recordIndex, numRecs);
}

// Position 4 is the block table; like the work orders it belongs to no single product.
int GetBlockRecords(const char* condition, MEIDBlockInfoRecord* record, int recordIndex, int* numRecs)
{
    return Query(4, kBlockFields, "", condition, record, recordIndex, numRecs);
}
