// SQLAllocateMEID: a block of MEIDs of one manufacturer code entered into a product's pool
// as free rows, and its block record. An MEID is one handset's across all products: a
// block holding any MEID of the pool of any product, in either letter case, is refused
// before anything is written. The rows go in ascending order, in upper case, in batches:
// SQLite and PostgreSQL make a batch's MEIDs themselves from its serials, SQL Server is
// sent them. Each batch is one transaction with the block record, which is made with the
// first batch and grown with every other: whatever stops an allocation (a
// failure, an interrupt, a kill, a power cut), its record tells exactly which rows are in
// the pool. The same call again continues a block that its record shows partial (the
// same product, first MEID and work order, and an end below the one asked for).
#include "block_statements.h"
#include "library_box.h"
#include "library_state.h"
#include "meid.h"
#include "meid_text.h"
#include "odbc_error.h"
#include "odbc_statement.h"
#include "pool_operations.h"
#include "pool_runner.h"
#include "pool_statements.h"
#include "product_name.h"
#include "time_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <strings.h>
#include <vector>

MEIDTableRecord MEIDtableField = {};

namespace {

// Rows per transaction. SQL Server takes 2,100 parameters. Of 5,000 to 1,000,000 rows, a
// million measured within the noise of each other from 20,000 up, and slower below
// (a commit each). SQLite holds the file for every other station while a batch goes
// in: 20,000 rows, some 50 ms. PostgreSQL's claims pass the new rows by: 100,000.
long RowsPerInsert(Dialect dialect)
{
    switch (dialect) {
    case Dialect::kSqlServer: return 1000;
    case Dialect::kPostgresql: return 100000;
    case Dialect::kSqlite: break;
    }
    return 20000;
}

constexpr std::size_t kMaxWorkOrder = 10; // BlockInfo.M_WO

// The prefix followed by serial as six upper-case hexadecimal digits and the check digit.
void ComposeMeid(const std::string& prefix, long serial, char (&meid)[16])
{
    const std::string text = MeidOfSerial(prefix, serial);
    std::memcpy(meid, text.c_str(), text.size() + 1);
}

int InsertFailed(const char* meid)
{
    ShowError();
    ShowMessageBox("Note", std::string("插入MEID: ") + meid + "出错");
    return 90;
}

int Refused(const std::string& reason)
{
    SetLastDatabaseError(reason);
    ShowError();
    return 90;
}

// The first fourteen characters of an MEID of prefix and serial, the bound of a range of
// pool rows; the serial past the last one gives a bound above every MEID of the prefix.
std::string RangeBound(const std::string& prefix, long serial)
{
    if (serial > 0xFFFFFF) return prefix + "G";
    char text[16] = {};
    std::snprintf(text, sizeof text, "%.8s%06lX", prefix.c_str(), serial);
    return text;
}

// One text column of every row of query; nothing when it failed (error recorded).
std::optional<std::vector<std::string>> TextColumn(const std::string& query, const StatementValues& values,
                                                   int width = 64)
{
    OpenStatement s;
    if (!RunWith(s, query, values)) return std::nullopt;
    std::vector<char> cell(static_cast<std::size_t>(width));
    int status = 0;
    s->BindColumnText(1, width, cell.data(), &status);
    const int records = s->NumberOfRecords();
    if (records < 0) return std::nullopt;
    std::vector<std::string> column;
    for (int i = 1; i <= records; ++i) {
        if (!s->FetchRecord(i)) return std::nullopt;
        column.emplace_back(status == kColumnNull ? "" : cell.data());
    }
    if (!ReleaseStatement(s)) return std::nullopt;
    return column;
}

// Until autovacuum comes by, PostgreSQL plans the claims of a pool it holds no statistics
// of by guesswork: measured 12 to 20 ms a claim on a new pool of 5,000 rows, 0.5 ms once
// analysed. So the pool is analysed after an allocation when it had no statistics or at
// least doubled by it: not at each of the many small steps a tool may allocate a big
// block in (an ANALYZE of a million rows takes some 200 ms). A login that does not own the
// table is only warned, and the block is in the pool either way.
bool PlannedFromGuesswork(Dialect dialect, const std::string& product, long rows)
{
    const auto planned = TextColumn(PlannedRowsQuery(), {PoolTable(dialect, product)});
    if (!planned || planned->empty()) return true;
    const long long counted = std::strtoll(planned->front().c_str(), nullptr, 10);
    return counted < 0 || rows >= counted;
}

// The products whose pool tables the database holds, product itself among them.
std::optional<std::vector<std::string>> PoolProducts(Dialect dialect, const std::string& product)
{
    auto names = TextColumn(TableNamesQuery(dialect), {}, 256);
    if (!names) return std::nullopt;
    const std::string prefix = TableName(SqlTable::kPool, "");
    std::vector<std::string> products{product};
    for (const std::string& name : *names)
        if (name.starts_with(prefix) && name.substr(prefix.size()) != product)
            products.push_back(name.substr(prefix.size()));
    return products;
}

enum class Overlap { kNone, kFound, kFailed };

// Whether a pool of any product holds an MEID of prefix with a serial first..last.
Overlap FindOverlap(Dialect dialect, const std::string& product, const std::string& prefix, long first, long last)
{
    const auto products = PoolProducts(dialect, product);
    if (!products) return Overlap::kFailed;
    for (const std::string& pool : *products) {
        // Rows written by another program, or by this one before it wrote in upper case, may
        // hold the same MEID with the prefix in another letter case.
        for (const std::string& form : MeidCaseForms(prefix)) {
            auto count =
                TextColumn(PoolRangeCountQuery(dialect, pool), {RangeBound(form, first), RangeBound(form, last + 1)});
            if (!count || count->size() != 1) return Overlap::kFailed;
            if (std::atoll(count->front().c_str()) > 0) return Overlap::kFound;
        }
    }
    return Overlap::kNone;
}

// The block being allocated: its ends, the part of it in the pool, and its record's time.
struct Block {
    std::string product;
    std::string order;
    std::string prefix; // upper case
    std::string start;  // fifteen characters, upper case
    long first = 0;     // serials
    long last = 0;
    long reached = -1; // the last serial in the pool; below first when none is
    std::string time;
    bool recorded() const { return reached >= first; }
};

// A partial block of the same product, first MEID and work order: its rows continue.
bool FindPartialBlock(Dialect dialect, Block& block, bool& failed)
{
    failed = false;
    OpenStatement s;
    if (!RunWith(s, BlockRecordQuery(dialect), {block.product, block.start, block.order})) {
        failed = true;
        return false;
    }
    char end[37] = {};
    char time[31] = {};
    int endStatus = 0;
    int timeStatus = 0;
    s->BindColumnText(1, sizeof end, end, &endStatus);
    s->BindColumnText(2, sizeof time, time, &timeStatus);
    const int records = s->NumberOfRecords();
    if (records < 0) {
        failed = true;
        return false;
    }
    if (records == 0 || !s->FetchRecord(1) || std::strlen(end) != 15 || !Meid::FromLeading(end) ||
        strncasecmp(end, block.prefix.c_str(), 8) != 0)
        return false;
    const long reached = MeidSerial(end);
    if (reached < block.first || reached >= block.last) return false;
    block.reached = reached;
    block.time = time;
    return true;
}

class PoolInserter {
public:
    PoolInserter(Dialect dialect, Block& block) : dialect_(dialect), block_(block) {}

    // Inserts the rows of serials from..to and grows the block record to them, in one
    // transaction (in parts when that fails); false when they cannot all go in: the rows
    // below the first MEID that cannot go in are inserted then, and that MEID is in
    // MEIDtableField.
    bool Insert(long from, long to)
    {
        if (InsertRecorded(from, to)) return true;
        if (from == to) {
            char meid[16];
            ComposeMeid(block_.prefix, from, meid);
            std::memcpy(MEIDtableField.M_MEID, meid, sizeof meid);
            return false;
        }
        // Halves, the lower first, to find the MEID that cannot go in with a few tries
        // (failures are rare: the pools were found free of the block).
        const long middle = from + (to - from) / 2;
        return Insert(from, middle) && Insert(middle + 1, to);
    }

private:
    bool InsertRecorded(long from, long to)
    {
        OdbcConnection* connection = CurrentConnection();
        if (connection == nullptr) return false;
        OdbcTransaction transaction(*connection);
        if (!transaction.Begin()) return false;
        char meid[16];
        ComposeMeid(block_.prefix, to, meid);
        {
            OpenStatement s;
            if (!RunWith(s, RowsStatement(from, to), RowsValues(from, to))) return false;
        }
        const int quantity = static_cast<int>(to - block_.first + 1);
        OpenStatement s;
        const bool recorded =
            block_.recorded()
                ? RunWith(s, GrowBlockStatement(dialect_),
                          {std::string(meid), quantity, block_.product, block_.start, block_.order})
                : RunWith(s, InsertBlockStatement(dialect_),
                          {block_.product, block_.order, block_.start, std::string(meid), block_.time, quantity});
        s.Release();
        if (!recorded || !transaction.Commit()) return false;
        std::memcpy(MEIDtableField.M_MEID, meid, sizeof meid);
        block_.reached = to;
        return true;
    }

    std::string RowsStatement(long from, long to) const
    {
        return MakesPoolSeries(dialect_)
                   ? PoolSeriesStatement(dialect_, block_.product)
                   : InsertPoolRowsStatement(dialect_, block_.product, static_cast<int>(to - from + 1));
    }

    StatementValues RowsValues(long from, long to) const
    {
        const std::string product(MEIDtableField.M_Project);
        const std::string time(MEIDtableField.M_AllocatedTime);
        if (MakesPoolSeries(dialect_)) {
            // The code's share of the check sum, told by the check digit of the code
            // followed by a serial of zeros: the database adds the serial's.
            const int zeroCheck = HexValue(MeidOfSerial(block_.prefix, 0).back());
            return {static_cast<int>(from), static_cast<int>(to),      product, block_.prefix,
                    (16 - zeroCheck) % 16,  MEIDtableField.M_MEIDStat, time};
        }
        StatementValues values = {product, MEIDtableField.M_MEIDStat, time};
        values.reserve(values.size() + static_cast<std::size_t>(to - from + 1));
        for (long n = from; n <= to; ++n) values.emplace_back(MeidOfSerial(block_.prefix, n));
        return values;
    }

    Dialect dialect_;
    Block& block_;
};

} // namespace

int AllocateMeid(char* startMeid, char* endMeid, const char* project, const char* workOrder)
{
    if (startMeid == nullptr || endMeid == nullptr) return 86;
    Block block;
    block.product = project != nullptr ? project : "";
    block.order = workOrder != nullptr ? workOrder : "";
    // A product name no station could use is refused before the pool is even looked at.
    if (const std::string problem = ProductNameProblem(block.product); !problem.empty())
        return Refused("The product name \"" + block.product + "\" " + problem);
    // The pool keeps MEIDs in upper case; the overlap test compares upper case too.
    UpperMeidInPlace(startMeid);
    UpperMeidInPlace(endMeid);
    CompleteMeidInPlace(startMeid);
    CompleteMeidInPlace(endMeid);
    Dialect dialect = CurrentDialect();
    if (VerifyMEID(startMeid) != 0 || VerifyMEID(endMeid) != 0) return 86;
    if (strncasecmp(startMeid, endMeid, 8) != 0) return 89;
    // Values the tables cannot hold whole would be refused halfway, or cut so that the
    // pool no longer matches its product: refused before anything is written.
    if (block.order.size() > kMaxWorkOrder)
        return Refused("The work order " + block.order + " is longer than 10 characters");

    block.start = MeidText(startMeid);
    const std::string end = MeidText(endMeid);
    block.prefix = block.start.substr(0, 8);
    block.first = MeidSerial(startMeid);
    block.last = MeidSerial(endMeid);
    block.reached = block.first - 1;
    bool failed = false;
    const bool continued = block.last >= block.first && FindPartialBlock(dialect, block, failed);
    if (failed) {
        ShowError();
        return 87;
    }
    if (block.last >= block.first) {
        switch (FindOverlap(dialect, block.product, block.prefix, block.reached + 1, block.last)) {
        case Overlap::kFailed: ShowError(); return 87;
        case Overlap::kFound: ShowMessageBox("提示", "有一部分MEID号已经分配过了"); return -1;
        case Overlap::kNone: break;
        }
    }
    if (!continued) block.time = CurrentTimeText();
    std::snprintf(MEIDtableField.M_Project, sizeof MEIDtableField.M_Project, "%s", block.product.c_str());
    MEIDtableField.M_MEIDStat = kPoolFree;
    std::snprintf(MEIDtableField.M_AllocatedTime, sizeof MEIDtableField.M_AllocatedTime, "%s", block.time.c_str());

    if (block.last < block.first) {
        // A block ending below its start has no rows, only its record.
        OpenStatement s;
        if (!RunWith(s, InsertBlockStatement(dialect),
                     {block.product, block.order, block.start, end, block.time,
                      static_cast<int>(block.last - block.first + 1)}))
            return InsertFailed(end.c_str());
        return 0;
    }
    PoolInserter inserter(dialect, block);
    const long batch = RowsPerInsert(dialect);
    const long rows = block.last - block.reached;
    for (long n = block.reached + 1; n <= block.last; n += batch) {
        if (!inserter.Insert(n, std::min(block.last, n + batch - 1))) return InsertFailed(MEIDtableField.M_MEID);
    }
    if (dialect == Dialect::kPostgresql && PlannedFromGuesswork(dialect, block.product, rows)) {
        OpenStatement s;
        if (RunWith(s, AnalyzePoolStatement(dialect, block.product), {})) ReleaseStatement(s);
    }
    return 0;
}
