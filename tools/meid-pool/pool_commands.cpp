// allocate, show, produce, rework, list and workorder. The commands build their record
// conditions and statements themselves, with every value as a quoted literal (a date in the
// ISO form that every database reads the same way, whatever its language or date style);
// nothing of the command line enters them as SQL.
#include "pool_commands.h"

#include "allocation_progress.h"
#include "connected_dialect.h"
#include "meid_text.h"
#include "pool_boxes.h"
#include "rework_log.h"
#include "sql_quoting.h"
#include "sql_tables.h"
#include "sqllib.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr long kProgressFrom = 1000; // blocks from this size show their progress
constexpr long kStepMeids = 10000;   // MEIDs per call of the library

// SIGINT and SIGTERM, while it lives: noted, so that the allocation ends after its step.
volatile std::sig_atomic_t gCaught = 0;

class InterruptCatcher {
public:
    InterruptCatcher()
    {
        gCaught = 0;
        struct sigaction action {};
        action.sa_handler = [](int signal) { gCaught = signal; };
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &int_);
        sigaction(SIGTERM, &action, &term_);
    }
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;
    ~InterruptCatcher()
    {
        sigaction(SIGINT, &int_, nullptr);
        sigaction(SIGTERM, &term_, nullptr);
    }
    int Caught() const { return gCaught; }

private:
    struct sigaction int_ {};
    struct sigaction term_ {};
};

// The last serial of the block record of product beginning at start for order; nothing
// when there is none.
std::optional<long> PartialBlockEnd(const std::string& product, const std::string& start, const std::string& order)
{
    MEIDBlockInfoRecord record{};
    int count = 0;
    const std::string condition = "WHERE M_Project = " + TextLiteral(product) +
                                  " AND M_StartMEID = " + TextLiteral(start) + " AND M_WO = " + TextLiteral(order);
    if (SQL_GetMEIDBlockInfoFromSQL(condition.c_str(), &record, 1, &count) != SQLLIB_OK || count != 1)
        return std::nullopt;
    const auto end = CompleteMeid(std::string(record.M_EndMEID, strnlen(record.M_EndMEID, 15)));
    if (!end || end->compare(0, 8, start, 0, 8) != 0) return std::nullopt;
    return MeidSerial(*end);
}

int Usage(const std::string& text)
{
    std::fprintf(stderr, "meid-pool: %s (meid-pool --help)\n", text.c_str());
    return 2;
}

int Failed(const std::string& text)
{
    std::fprintf(stderr, "meid-pool: %s\n", text.c_str());
    return 1;
}

std::string Option(const PoolCommandLine& line, const std::string& name)
{
    auto found = line.options.find(name);
    return found != line.options.end() ? found->second : std::string();
}

const char* AllocationFailure(int code)
{
    switch (code) {
    case SQLLIB_FAILED: return "some of the MEIDs are in the pool already";
    case SQLLIB_INVALID_MEID: return "an end of the block is not a valid MEID";
    case SQLLIB_LOOKUP_FAILED: return "looking up the pool failed";
    case SQLLIB_BLOCK_PREFIX_DIFFERS: return "the ends differ in their first eight characters";
    case SQLLIB_INSERT_FAILED: return "inserting into the pool failed";
    case SQLLIB_NO_MEMORY: return "out of memory";
    case SQLLIB_FETCH_FAILED: return "reading the pool failed";
    default: break;
    }
    return "the allocation failed";
}

// The number of records of a query and each of the first limit of them, printed by show.
// false when a query failed.
template <typename Record>
bool EachRecord(const std::function<int(Record*, int, int*)>& query, int limit, int& count,
                const std::function<void(const Record&)>& show)
{
    Record record{};
    count = 0;
    if (query(&record, 1, &count) != SQLLIB_OK) return false;
    for (int i = 1; i <= count && i <= limit; ++i) {
        int now = 0;
        if (i > 1 && query(&record, i, &now) != SQLLIB_OK) return false;
        show(record);
    }
    return true;
}

std::string FullMeid(const char* meid14)
{
    std::string meid(meid14, strnlen(meid14, 14));
    if (const std::optional<Meid> parsed = Meid::FromText(meid)) meid += parsed->CheckDigit();
    return meid;
}

const char kBlockHeading[] = "  Work order Product      First MEID         Last MEID        Quantity  Allocated\n";

void PrintBlock(const MEIDBlockInfoRecord& b)
{
    std::printf("  %-10s %-12s %-15s .. %-15s %8d  %s\n", b.M_WO, b.M_Project, b.M_StartMEID, b.M_EndMEID, b.M_Quantity,
                b.M_AllocatedTime);
}

std::optional<std::string> OneMeid(const PoolCommandLine& line, std::string& product)
{
    product = Option(line, "--product");
    if (product.empty() || line.arguments.size() != 1) return std::nullopt;
    return CompleteMeid(line.arguments[0]);
}

// 0 when the pool of product holds meid, else the exit status after saying why.
int InPool(const std::string& product, const std::string& meid)
{
    auto holds = PoolHolds(product, meid);
    if (!holds) return Failed("reading the pool of " + product + " failed");
    if (!*holds) return Failed("MEID " + meid + " is not in the pool of " + product);
    return 0;
}

// Whether the product's table of the query exists: the query over it, matching no row, runs.
// Its boxes are the tool's to word, not the library's.
bool TableExists(const std::function<int(const char*)>& query)
{
    const QuietBoxes quiet;
    return query("WHERE 1 = 0") == SQLLIB_OK;
}

bool PoolExists(const std::string& product)
{
    return TableExists([&](const char* condition) {
        MEIDBlockRecord record{};
        int count = 0;
        return SQL_GetMEIDBlockFromSQL(product.c_str(), condition, &record, 1, &count);
    });
}

// The workstation's clock now as a date-time literal of the connected database.
std::string NowLiteral()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return DatetimeLiteral(ConnectedDialect(), local);
}

// The clause that has the database return no more than rows records, in the connected
// database's dialect.
std::string RowLimit(int rows)
{
    if (ConnectedDialect() != Dialect::kSqlServer) return " LIMIT " + std::to_string(rows);
    return " OFFSET 0 ROWS FETCH NEXT " + std::to_string(rows) + " ROWS ONLY";
}

// An option of list that narrows the records to those whose column holds its value: text
// as a quoted literal, a number as a number.
struct ListFilter {
    const char* option;
    const char* column;
    bool number = false;
};

// The records that list shows of one kind: the product they need (whose table must exist),
// the options that narrow them, their order, the heading and how they are read and printed.
struct ListedKind {
    const char* name;
    bool (*exists)(const std::string& product); // nullptr: the kind needs no product
    const char* missing;                        // the failure when the product's table is missing
    std::vector<ListFilter> filters;
    const char* order;
    const char* heading;
    bool (*each)(const std::string& product, const std::string& condition, int limit, int& count);
};

bool ProductionExists(const std::string& product)
{
    return TableExists([&](const char* probe) {
        ProjectRecord record{};
        int n = 0;
        return SQL_GetProjectFromSQL(product.c_str(), probe, &record, 1, &n);
    });
}

bool EachWorkOrder(const std::string&, const std::string& condition, int limit, int& count)
{
    return EachRecord<WorkOrderRecord>(
        [&](WorkOrderRecord* r, int i, int* n) { return SQL_GetWorkOrdersFromSQL(condition.c_str(), r, i, n); }, limit,
        count,
        [](const WorkOrderRecord& w) {
            std::printf("  %-10s %-20s %-20s %6d/%-6d %s\n", w.WO_ID, w.WO_Model, w.WO_Project, w.WO_CountNow,
                        w.WO_CountTotal, w.WO_Datetime);
        });
}

bool EachProduction(const std::string& product, const std::string& condition, int limit, int& count)
{
    return EachRecord<ProjectRecord>(
        [&](ProjectRecord* r, int i, int* n) {
            return SQL_GetProjectFromSQL(product.c_str(), condition.c_str(), r, i, n);
        },
        limit, count,
        [](const ProjectRecord& p) {
            std::printf("  %-20s %-15s %-20s %s\n", p.M_SN, FullMeid(p.M_IMEIMEID).c_str(), p.M_IMEIMEID_Datetime,
                        p.M_WOID);
        });
}

bool EachPoolMeid(const std::string& product, const std::string& condition, int limit, int& count)
{
    return EachRecord<MEIDBlockRecord>(
        [&](MEIDBlockRecord* r, int i, int* n) {
            return SQL_GetMEIDBlockFromSQL(product.c_str(), condition.c_str(), r, i, n);
        },
        limit, count,
        [](const MEIDBlockRecord& m) {
            std::printf("  %-15s %6d  %-12s %-20s %s\n", FullMeid(m.M_MEID).c_str(), m.MEIDStat, m.M_Project,
                        m.M_AllocatedTime, m.M_ProductDate);
        });
}

bool EachBlock(const std::string&, const std::string& condition, int limit, int& count)
{
    return EachRecord<MEIDBlockInfoRecord>(
        [&](MEIDBlockInfoRecord* r, int i, int* n) { return SQL_GetMEIDBlockInfoFromSQL(condition.c_str(), r, i, n); },
        limit, count, PrintBlock);
}

const ListedKind kListedKinds[] = {
    {"workorders",
     nullptr,
     nullptr,
     {{"--wo", "WO_ID"}},
     "WO_Datetime DESC, WO_ID DESC",
     "  Work order Model                Product                 Made/Total Created\n",
     EachWorkOrder},
    {"production",
     ProductionExists,
     "no production records for product ",
     {{"--sn", "M_SN"}},
     "M_IMEIMEID_Datetime DESC, M_SN",
     "  Serial number        MEID            Written              Work order\n",
     EachProduction},
    {"pool",
     PoolExists,
     "no pool for product ",
     {{"--status", "M_MEIDStat", true}, {"--wo", "M_MO"}},
     "M_MEID",
     "  MEID            Status  Product      Allocated            Produced\n",
     EachPoolMeid},
    {"blocks",
     nullptr,
     nullptr,
     {{"--product", "M_Project"}, {"--wo", "M_WO"}},
     "M_AllocatedTime DESC, M_StartMEID DESC",
     kBlockHeading,
     EachBlock},
};

// The kinds' names joined by ", ", the last two by last.
std::string ListedNames(const char* last)
{
    std::string names;
    for (std::size_t i = 0; i < std::size(kListedKinds); ++i) {
        if (i > 0) names += i + 1 == std::size(kListedKinds) ? last : ", ";
        names += kListedKinds[i].name;
    }
    return names;
}
} // namespace

int AllocateCommand(const PoolDatabase& db, const PoolCommandLine& line)
{
    std::string product = Option(line, "--product");
    std::string order = Option(line, "--wo");
    if (product.empty() || order.empty() || line.arguments.size() != 2)
        return Usage("allocate needs --product, --wo, START and END");
    auto start = CompleteMeid(line.arguments[0]);
    auto end = CompleteMeid(line.arguments[1]);
    if (!start || !end) return Usage("START and END must be MEIDs: fourteen hexadecimal digits and the check digit");
    if (start->compare(0, 8, *end, 0, 8) != 0) return Usage("START and END differ in their first eight characters");
    long first = MeidSerial(*start);
    long last = MeidSerial(*end);
    long total = last - first + 1;
    if (total < 1) return Usage("END lies below START");

    std::optional<AllocationProgress> progress;
    if (total >= kProgressFrom) progress.emplace(db, product, start->substr(0, 8), first, total);
    if (!ConnectPool(db)) return Failed("cannot connect to the database");
    const InterruptCatcher interrupt;
    int result = SQL_CreateTable(product.c_str());
    // A block stopped before continues from where its record ends.
    long reached = first - 1;
    if (result == SQLLIB_OK) {
        if (auto partial = PartialBlockEnd(product, *start, order); partial && *partial < last) reached = *partial;
    }
    // In steps, so that an interrupt ends the allocation after the step it came in, with
    // the block recorded as far as it came.
    const std::string prefix = start->substr(0, 8);
    while (result == SQLLIB_OK) {
        const long upTo = std::min(last, reached + kStepMeids);
        char startBuffer[16] = {};
        char endBuffer[16] = {};
        std::memcpy(startBuffer, start->c_str(), 15);
        std::memcpy(endBuffer, MeidOfSerial(prefix, upTo).c_str(), 15);
        result = SQLAllocateMEID(startBuffer, endBuffer, product.c_str(), order.c_str());
        if (result == SQLLIB_OK) reached = upTo;
        if (reached == last || interrupt.Caught() != 0) break;
    }
    if (progress) progress->Finish(result == SQLLIB_OK && reached == last);
    SQLDisConnect();
    const std::string block = MeidOfSerial(prefix, first) + " .. " + MeidOfSerial(prefix, last);
    if (reached >= first && reached < last) {
        std::fprintf(stderr,
                     "meid-pool: %s: %ld of the %ld MEIDs of the block %s are in the pool of %s (%s .. %s, "
                     "recorded as a block of work order %s). The same command completes the block; "
                     "meid-pool withdraw --product %s --wo %s %s takes its free MEIDs back.\n",
                     result != SQLLIB_OK ? AllocationFailure(result) : "interrupted", reached - first + 1, total,
                     block.c_str(), product.c_str(), MeidOfSerial(prefix, first).c_str(),
                     MeidOfSerial(prefix, reached).c_str(), order.c_str(), product.c_str(), order.c_str(),
                     MeidOfSerial(prefix, first).c_str());
        return interrupt.Caught() != 0 ? 128 + interrupt.Caught() : 1;
    }
    if (result != SQLLIB_OK) return Failed(AllocationFailure(result));
    std::printf("Allocated %ld MEIDs %s to product %s, work order %s\n", total, block.c_str(), product.c_str(),
                order.c_str());
    return 0;
}

int WithdrawCommand(const PoolCommandLine& line)
{
    const std::string product = Option(line, "--product");
    const std::string order = Option(line, "--wo");
    if (product.empty() || order.empty() || line.arguments.size() != 1)
        return Usage("withdraw needs --product, --wo and the block's START");
    const auto start = CompleteMeid(line.arguments[0]);
    if (!start) return Usage("START must be an MEID: fourteen hexadecimal digits and the check digit");
    const auto reached = PartialBlockEnd(product, *start, order);
    if (!reached) return Failed("no block of " + product + ", work order " + order + " begins at " + *start);
    const std::string last = MeidOfSerial(start->substr(0, 8), *reached);
    const std::string range = "M_MEID >= " + TextLiteral(*start) + " AND M_MEID <= " + TextLiteral(last);
    MEIDBlockRecord record{};
    int used = 0;
    if (SQL_GetMEIDBlockFromSQL(product.c_str(), ("WHERE " + PoolStatusIsNot(kPoolFree) + " AND " + range).c_str(),
                                &record, 1, &used) != SQLLIB_OK)
        return Failed("reading the pool of " + product + " failed");
    // An MEID taken or produced may be in a handset: its row, and so the block, stays.
    if (used > 0)
        return Failed(std::to_string(used) + " MEIDs of the block " + *start + " .. " + last +
                      " are taken or produced already: the block can not be withdrawn");
    const std::string pool = QuotedTable(ConnectedDialect(), SqlTable::kPool, product);
    const std::string blocks = QuotedTable(ConnectedDialect(), SqlTable::kBlockInfo);
    if (SQL_RunSQLInstance(("DELETE FROM " + pool + " WHERE " + PoolStatusIs(kPoolFree) +
                            " AND M_Project = " + TextLiteral(product) + " AND " + range)
                               .c_str()) != SQLLIB_OK)
        return Failed("deleting the block's free MEIDs failed");
    int left = 0;
    if (SQL_GetMEIDBlockFromSQL(product.c_str(), ("WHERE " + range).c_str(), &record, 1, &left) != SQLLIB_OK)
        return Failed("reading the pool of " + product + " failed");
    if (left > 0)
        return Failed(std::to_string(left) +
                      " MEIDs of the block were taken meanwhile: they and the block record stay");
    if (SQL_RunSQLInstance(("DELETE FROM " + blocks + " WHERE M_Project = " + TextLiteral(product) +
                            " AND M_StartMEID = " + TextLiteral(*start) + " AND M_WO = " + TextLiteral(order))
                               .c_str()) != SQLLIB_OK)
        return Failed("deleting the block record failed");
    std::printf("Withdrew the block %s .. %s of product %s, work order %s: its MEIDs are no longer in the pool\n",
                start->c_str(), last.c_str(), product.c_str(), order.c_str());
    return 0;
}

int ShowCommand(const PoolCommandLine& line)
{
    std::string product = Option(line, "--product");
    if (product.empty() || !line.arguments.empty()) return Usage("show needs --product and nothing else");
    if (!PoolExists(product)) return Failed("no pool for product " + product);
    struct Status {
        const char* name;
        PoolStatus status;
    };
    static constexpr Status statuses[] = {
        {"free", kPoolFree}, {"taken", kPoolTaken}, {"produced", kPoolProduced}, {"in use already", kPoolInUse}};
    int counts[5] = {};
    for (int i = 0; i < 5; ++i) {
        // The last count is the whole pool's.
        const std::string condition = i < 4 ? "WHERE " + PoolStatusIs(statuses[i].status) : "";
        MEIDBlockRecord record{};
        if (SQL_GetMEIDBlockFromSQL(product.c_str(), condition.c_str(), &record, 1, &counts[i]) != SQLLIB_OK)
            return Failed("reading the pool of " + product + " failed");
    }
    std::printf("Pool of %s\n", product.c_str());
    for (int i = 0; i < 4; ++i) std::printf("  %-16s %10d\n", statuses[i].name, counts[i]);
    int other = counts[4] - counts[0] - counts[1] - counts[2] - counts[3];
    if (other != 0) std::printf("  %-16s %10d\n", "other status", other);
    std::printf("  %-16s %10d\n", "total", counts[4]);

    std::string condition =
        "WHERE M_Project = " + TextLiteral(product) + " ORDER BY M_AllocatedTime DESC, M_StartMEID DESC";
    int count = 0;
    std::printf("Blocks of %s, newest first\n%s", product.c_str(), kBlockHeading);
    if (!EachRecord<MEIDBlockInfoRecord>(
            [&](MEIDBlockInfoRecord* r, int i, int* n) {
                return SQL_GetMEIDBlockInfoFromSQL(condition.c_str(), r, i, n);
            },
            1 << 30, count, PrintBlock))
        return Failed("reading the blocks failed");
    if (count == 0) std::printf("  none\n");
    return 0;
}

int ProduceCommand(const PoolCommandLine& line)
{
    std::string product;
    auto meid = OneMeid(line, product);
    if (!meid) return Usage("produce needs --product and one MEID");
    if (int status = InPool(product, *meid); status != 0) return status;
    char buffer[16] = {};
    std::memcpy(buffer, meid->c_str(), 15);
    if (SQLSubmitMEID(buffer, product.c_str()) != SQLLIB_OK) return Failed("marking " + *meid + " produced failed");
    std::printf("MEID %s of %s is produced\n", buffer, product.c_str());
    return 0;
}

// 0 when no handset but the one named erased (none when empty) may hold meid by a record
// of any product, a reservation of any product or another product's pool, as the
// stations' duplicate check finds it; else the exit status after saying why (the
// library's box then names the handset).
int NoOtherHolder(const std::string& product, const std::string& meid, const std::string& erased)
{
    char buffer[16] = {};
    std::memcpy(buffer, meid.c_str(), 15);
    std::vector<char> serial(erased.begin(), erased.end());
    serial.push_back('\0');
    QuietBoxes quiet;
    switch (SQLCheckDuplicate(buffer, serial.data(), product.c_str())) {
    // Recorded with that handset, or new to the records; the serial number recorded with
    // another MEID does not hold this one.
    case 0:
    case 1:
    case -2: return 0;
    case -1:
        quiet.Keep();
        return Failed("MEID " + meid + " is recorded with, reserved for or held by another handset" +
                      (erased.empty() ? "" : " than " + erased) + ", of " + product +
                      " or of another product: it stays as it is");
    default: quiet.Keep(); return Failed("checking the records of every product for " + meid + " failed");
    }
}

// An MEID that a handset may hold (produced, in use already, or recorded) is returned
// only when the engineer names the handset that no longer holds it; a free one is not
// returned again. Every rework leaves its row in the rework log before the pool changes.
int ReworkCommand(const PoolCommandLine& line)
{
    std::string product;
    auto meid = OneMeid(line, product);
    if (!meid) return Usage("rework needs --product and one MEID");
    const std::string erased = Option(line, "--handset-erased");
    MEIDBlockRecord row{};
    int rows = 0;
    const std::string sameMeid = TextLiteral(*meid);
    const std::string poolCondition = PoolMeidCondition(*meid);
    if (SQL_GetMEIDBlockFromSQL(product.c_str(), poolCondition.c_str(), &row, 1, &rows) != SQLLIB_OK)
        return Failed("reading the pool of " + product + " failed");
    // A scanned MEID has no pool row, but may be recorded with a handset or reserved for it.
    if (rows == 0 && erased.empty())
        return Failed("MEID " + *meid + " is not in the pool of " + product +
                      "; a scanned MEID recorded with or reserved for a handset is reworked with --handset-erased "
                      "SERIAL once that handset no longer holds it");
    if (rows == 0) row.MEIDStat = -1;
    ProjectRecord record{};
    int records = 0;
    const std::string recordCondition = "WHERE UPPER(M_IMEIMEID) = " + sameMeid;
    if (SQL_GetProjectFromSQL(product.c_str(), recordCondition.c_str(), &record, 1, &records) != SQLLIB_OK)
        return Failed("reading the production records of " + product + " failed");

    if (row.MEIDStat == kPoolFree && records == 0)
        return Failed("MEID " + *meid + " of " + product + " is already free");
    const bool inHandset = row.MEIDStat != kPoolTaken || records > 0; // a scanned MEID too (-1)
    const std::string holder = records > 0 ? record.M_SN : row.M_SN;
    if (inHandset && erased.empty())
        return Failed("MEID " + *meid + " of " + product + " has status " + std::to_string(row.MEIDStat) +
                      (holder.empty() ? "" : " (handset " + holder + ")") +
                      ": a handset may hold it. Once that handset no longer holds it, rework it with "
                      "--handset-erased SERIAL, the handset's serial number");
    if (inHandset && !holder.empty() && erased != holder)
        return Failed("MEID " + *meid + " of " + product + " belongs to handset " + holder + ", not " + erased);
    if (int status = NoOtherHolder(product, *meid, erased); status != 0) return status;

    if (SQL_CreateTable(product.c_str()) != SQLLIB_OK ||
        !LogRework({product, *meid, row.MEIDStat, erased, Option(line, "--reason")}))
        return Failed("writing the rework log failed; " + *meid + " is left as it was");
    int result = SQLReworkMEID(meid->c_str(), product.c_str());
    if (result == SQLLIB_REWORK_DELETE_FAILED)
        return Failed("MEID " + *meid + " is free again, but deleting its production records failed");
    if (result != SQLLIB_OK) return Failed("returning " + *meid + " to the pool failed");
    std::printf("MEID %s of %s is free again, its production records deleted\n", meid->c_str(), product.c_str());
    return 0;
}

int ListCommand(const PoolCommandLine& line)
{
    if (line.arguments.size() != 1) return Usage("list needs one of " + ListedNames(", "));
    const std::string product = Option(line, "--product");
    int limit = 20;
    if (const std::string text = Option(line, "--limit"); !text.empty()) {
        char* end = nullptr;
        long value = std::strtol(text.c_str(), &end, 10);
        if (*end != '\0' || value < 0 || value > 1000000) return Usage("--limit must be a number of records");
        limit = static_cast<int>(value);
    }
    const auto kind = std::ranges::find(kListedKinds, line.arguments[0], &ListedKind::name);
    if (kind == std::end(kListedKinds)) return Usage("list knows " + ListedNames(" and "));
    if (kind->exists != nullptr) {
        if (product.empty()) return Usage("list " + std::string(kind->name) + " needs --product");
        if (!kind->exists(product)) return Failed(kind->missing + product);
    }
    std::string where;
    for (const ListFilter& filter : kind->filters) {
        const std::string value = Option(line, filter.option);
        if (value.empty()) continue;
        std::string literal;
        if (filter.number) {
            char* end = nullptr;
            long number = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || number < -1000 || number > 1000)
                return Usage(std::string(filter.option) + " must be a number");
            literal = std::to_string(number);
        } else {
            literal = TextLiteral(value);
        }
        where += (where.empty() ? "WHERE " : " AND ") + std::string(filter.column) + " = " + literal;
    }
    // One record more than shown tells whether more match, and the database returns no more.
    const std::string condition = where + (where.empty() ? "" : " ") + "ORDER BY " + kind->order + RowLimit(limit + 1);
    std::fputs(kind->heading, stdout);
    int count = 0;
    if (!kind->each(product, condition, limit, count)) return Failed("reading the records failed");
    if (count > limit) std::printf("%d records shown; more match (--limit shows more)\n", limit);
    else std::printf("%d records\n", count);
    return 0;
}

int WorkOrderCommand(const PoolCommandLine& line)
{
    if (line.arguments.size() != 1 || line.arguments[0] != "add") return Usage("workorder knows add");
    const std::string order = Option(line, "--wo");
    const std::string product = Option(line, "--product");
    const std::string model = Option(line, "--model");
    if (order.empty() || product.empty()) return Usage("workorder add needs --wo and --product");
    // The table's columns would cut a longer value, and a cut work order names another.
    if (order.size() > 10) return Usage("a work order has at most 10 characters");
    if (product.size() > 20) return Usage("the work orders keep at most 20 characters of a product");
    if (model.size() > 20) return Usage("the work orders keep at most 20 characters of a model");
    long count = 0;
    if (const std::string text = Option(line, "--count"); !text.empty()) {
        char* end = nullptr;
        count = std::strtol(text.c_str(), &end, 10);
        if (*end != '\0' || count < 0 || count > 100000000) return Usage("--count must be a number of handsets");
    }
    if (SQL_CreateTable(product.c_str()) != SQLLIB_OK) return Failed("making the tables of " + product + " failed");
    WorkOrderRecord found{};
    int existing = 0;
    const std::string same = "WHERE WO_ID = " + TextLiteral(order);
    if (SQL_GetWorkOrdersFromSQL(same.c_str(), &found, 1, &existing) != SQLLIB_OK)
        return Failed("reading the work orders failed");
    if (existing > 0) return Failed("the work order " + order + " exists already");
    const std::string statement = "INSERT INTO " + QuotedTable(ConnectedDialect(), SqlTable::kWorkOrders) +
                                  " (WO_ID, WO_Model, WO_Project, WO_CountTotal, WO_CountNow, WO_Datetime) VALUES (" +
                                  TextLiteral(order) + ", " + TextLiteral(model) + ", " + TextLiteral(product) + ", " +
                                  std::to_string(count) + ", 0, " + NowLiteral() + ")";
    if (SQL_RunSQLInstance(statement.c_str()) != SQLLIB_OK) return Failed("adding the work order " + order + " failed");
    std::printf("Work order %s of product %s added: %ld handsets%s%s\n", order.c_str(), product.c_str(), count,
                model.empty() ? "" : ", model ", model.c_str());
    return 0;
}
