// SQLCheckDuplicate: whether an MEID or a handset's serial number is recorded already, and
// with which partner. An MEID is one handset's on the whole line: besides the production
// records of the product checked, the check looks at the records of every other product
// of the database, the reservations of every product (the scanned mode's, which a handset
// may hold), and the pools of the other products, where a row that is not free may be in
// a handset. Any of these refuses the MEID as recorded with another handset (-1); only the
// product's own record of this very handset lets it be recorded together (1). The
// product's own pool is not looked at: an allocated station checks the MEID it has just
// taken from it. The products are the tables of the catalogue; the lookups go as one
// statement, each through its table's index.
//
// The MEID is taken in upper case and found in the records in any letter case (records
// made before the line kept upper case); the serial numbers compare byte-exact. Only the
// first record of each lookup counts. The caller's serial number is trimmed in its buffer
// only when trimming changes it, so a caller may pass a text it cannot write.
#include "library_box.h"
#include "library_state.h"
#include "line_statements.h"
#include "meid_text.h"
#include "odbc_statement.h"
#include "pool_operations.h"
#include "pool_runner.h"
#include "table_schema.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <strings.h>
#include <vector>

namespace {

// Parameters per statement: SQL Server takes 2,100 at most. Lookups per statement: SQLite
// takes 500 SELECTs in one compound at most, and a line database keeps every product it
// ever had.
constexpr std::size_t kMaxParameters = 2000;
constexpr std::size_t kMaxLookups = 400;
// A record's serial number is compared as its first 19 characters, an MEID found by its
// first fifteen.
constexpr std::size_t kRecordSerial = 19;
constexpr std::size_t kMeidLength = 15;

struct Lookup {
    std::string text;
    StatementValues values;
};

struct Row {
    int kind = 0;
    bool foreign = false;
    std::string text;
};

int Warning(const std::string& text, int code)
{
    ShowMessageBox("Warning", text);
    return code;
}

// Trims serial as stringTrim does, writing into it only when that changes it: a text
// without outer blanks is left as it is, an empty one too (stringTrim's single blank
// would not fit a buffer of one byte). trimmed receives the text to compare.
void TrimSerial(char* serial, std::string& trimmed)
{
    std::string copy(serial);
    trimmed = copy;
    if (copy.empty()) {
        trimmed = " ";
        return;
    }
    copy.push_back('\0');
    stringTrim(copy.data());
    trimmed = copy.c_str();
    if (trimmed != serial) std::memcpy(serial, trimmed.c_str(), trimmed.size() + 1);
}

std::string Trimmed(std::string text)
{
    text.push_back('\0');
    stringTrim(text.data());
    return text.c_str();
}

// Whether table name begins with prefix, in the letter case the dialect's names keep.
bool Begins(Dialect dialect, const std::string& name, std::string_view prefix)
{
    return name.size() > prefix.size() &&
           SameTableName(dialect, std::string_view(name).substr(0, prefix.size()), prefix);
}

// The tables of the catalogue with the columns the line lookups read, in lower case;
// nothing when the lookup failed (error recorded).
std::optional<std::map<std::string, std::set<std::string>>> LineTables(Dialect dialect)
{
    OpenStatement s;
    if (!RunWith(s, LineTablesQuery(dialect), {})) return std::nullopt;
    char cells[2][256] = {}; // the table's name, the column's
    int statuses[2] = {};
    for (int c = 0; c < 2; ++c) s->BindColumnText(c + 1, sizeof cells[c], cells[c], &statuses[c]);
    const int records = s->NumberOfRecords();
    if (records < 0) return std::nullopt;
    std::map<std::string, std::set<std::string>> tables;
    for (int i = 1; i <= records; ++i) {
        if (!s->FetchRecord(i)) return std::nullopt;
        if (statuses[0] == kColumnValue && statuses[1] == kColumnValue) tables[cells[0]].insert(cells[1]);
    }
    if (!ReleaseStatement(s)) return std::nullopt;
    return tables;
}

bool Holds(const std::set<std::string>& columns, std::initializer_list<const char*> needed)
{
    return std::all_of(needed.begin(), needed.end(), [&](const char* c) { return columns.contains(c); });
}

// The lookups of meid and serial for product: its own records first, its serial number's
// last; nothing when the catalogue could not be read (error recorded).
std::optional<std::vector<Lookup>> Lookups(Dialect dialect, const std::string& product, const std::string& meid,
                                           const std::string& serial)
{
    const auto tables = LineTables(dialect);
    if (!tables) return std::nullopt;
    const std::string records = TableName(ProductionTables()[0], product);
    const std::string pool = TableName(ProductionTables()[1], product);
    const std::string reservations = TableName(GuardTables()[0], "");
    const std::string oldReservations = OldReserveTableName(product);
    const std::string recordsOfAny = TableName(ProductionTables()[0], "");
    const std::string poolOfAny = TableName(ProductionTables()[1], "");
    const std::string oldReservationsOfAny = OldReserveTableName("");
    std::vector<Lookup> lookups{{RecordLookup(dialect, records, false), {meid}}};
    StatementValues forms;
    for (std::string& form : MeidCaseForms(meid)) forms.emplace_back(std::move(form));
    for (const auto& [name, columns] : *tables) {
        if (Begins(dialect, name, recordsOfAny) && !SameTableName(dialect, name, records) &&
            Holds(columns, {"m_sn", "m_imeimeid"}))
            lookups.push_back({RecordLookup(dialect, name, true), {meid}});
        else if (SameTableName(dialect, name, reservations) && Holds(columns, {"s_meid", "s_sn", "s_project"}))
            lookups.push_back({ReservationLookup(dialect), {product, meid}});
        else if (Begins(dialect, name, oldReservationsOfAny) && Holds(columns, {"s_meid", "s_sn"}))
            lookups.push_back(
                {OldReservationLookup(dialect, name, !SameTableName(dialect, name, oldReservations)), {meid}});
        else if (Begins(dialect, name, poolOfAny) && !SameTableName(dialect, name, pool) &&
                 Holds(columns, {"m_meid", "m_meidstat", "m_sn"}))
            lookups.push_back({PoolRowLookup(dialect, name, forms.size()), forms});
    }
    lookups.push_back({SerialLookup(dialect, records), {serial}});
    return lookups;
}

enum class Ran { kDone, kLookupFailed, kFetchFailed };

// The rows of the lookups, as few statements as the parameters allow.
Ran RunLookups(const std::vector<Lookup>& lookups, std::vector<Row>& rows)
{
    for (std::size_t first = 0; first < lookups.size();) {
        std::string text;
        StatementValues values;
        std::size_t next = first;
        for (; next < lookups.size(); ++next) {
            if (next > first &&
                (values.size() + lookups[next].values.size() > kMaxParameters || next - first == kMaxLookups))
                break;
            text += (next > first ? " UNION ALL " : "") + lookups[next].text;
            values.insert(values.end(), lookups[next].values.begin(), lookups[next].values.end());
        }
        first = next;
        OpenStatement s;
        if (!RunWith(s, text, values)) return Ran::kLookupFailed;
        int kind = 0;
        int foreign = 0;
        char found[51] = {};
        int kindStatus = 0;
        int foreignStatus = 0;
        int foundStatus = 0;
        s->BindColumnInt(1, &kind, &kindStatus);
        s->BindColumnInt(2, &foreign, &foreignStatus);
        s->BindColumnText(3, sizeof found, found, &foundStatus);
        const int records = s->NumberOfRecords();
        if (records < 0) return Ran::kLookupFailed;
        for (int i = 1; i <= records; ++i) {
            if (!s->FetchRecord(i) || foundStatus == kColumnBadValue || kindStatus != kColumnValue) {
                ShowError();
                return Ran::kFetchFailed;
            }
            std::string value = found;
            if (kind == kLineRecord) value = value.substr(0, kRecordSerial);
            if (kind == kLineSerial) value = value.substr(0, kMeidLength);
            rows.push_back({kind, foreign != 0, value});
        }
        if (!ReleaseStatement(s)) return Ran::kLookupFailed;
    }
    return Ran::kDone;
}

// The first row of a kind, of the product's own tables or of the others'.
const Row* First(const std::vector<Row>& rows, int kind, std::optional<bool> foreign = std::nullopt)
{
    for (const Row& row : rows)
        if (row.kind == kind && (!foreign || row.foreign == *foreign)) return &row;
    return nullptr;
}

int Duplicated(const char* meid, const std::string& serial)
{
    return Warning("MEID = " + std::string(meid) + " 重号\n 此MEID号码已经写入SN为" + serial + "的手机中", -1);
}

} // namespace

int CheckDuplicate(char* meid, char* readSn, const char* project)
{
    if (!CompleteMeidInPlace(meid)) return 86;
    meid[15] = '\0';
    std::string product = project != nullptr ? project : "";
    char noSerial[1] = "";
    char* serial = readSn != nullptr ? readSn : noSerial;
    Dialect dialect = CurrentDialect();

    const auto lookups = Lookups(dialect, product, meid, serial);
    if (!lookups) {
        ShowError();
        return 87;
    }
    std::vector<Row> rows;
    switch (RunLookups(*lookups, rows)) {
    case Ran::kLookupFailed: ShowError(); return 87;
    case Ran::kFetchFailed: return 95;
    case Ran::kDone: break;
    }

    // A record of this very handset in the product's records lets its retest take the MEID
    // again, whatever reservation another station left; a record anywhere else does not.
    const Row* own = First(rows, kLineRecord, false);
    std::string trimmed;
    if (own != nullptr) {
        TrimSerial(serial, trimmed);
        if (Trimmed(own->text) != trimmed) return Duplicated(meid, Trimmed(own->text));
    }
    if (const Row* elsewhere = First(rows, kLineRecord, true)) return Duplicated(meid, Trimmed(elsewhere->text));
    if (own != nullptr) return Warning("MEID = " + std::string(meid) + " 在数据库中已经存在", 1);

    for (const Row& row : rows)
        if (row.kind == kLineReservation && (row.foreign || row.text != serial)) return Duplicated(meid, row.text);
    if (const Row* pooled = First(rows, kLinePoolRow)) return Duplicated(meid, pooled->text);

    if (const Row* recorded = First(rows, kLineSerial)) {
        if (::strncasecmp(recorded->text.c_str(), meid, kMeidLength) == 0)
            return Warning("SN = " + std::string(serial) + " 在数据库中已经存在", 1);
        return Warning("SN = " + std::string(serial) + " 重号\n 此SN号码已经写入MEID为" + recorded->text + "的手机中",
                       -2);
    }
    return 0;
}
