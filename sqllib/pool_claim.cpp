// SQLGetMEID: the lowest free MEID of a product, marked taken only while it is still free.
// The claim is first one statement that marks the lowest free row and returns it (on
// PostgreSQL and SQL Server passing over rows other claimers are marking that moment), so
// that claimers do not queue on one row. When it finds none while free rows remain (all
// were being marked), it runs again at once. When it finds a row it may not hand out, the
// claim goes the careful way: a station that finds an MEID another station has just taken
// looks again, a bounded number of times, after a short wait of random length that grows
// with its losses. There the lookup and the mark are two statements, each committed alone.
//
// The MEID goes to the caller in upper case, however the pool row keeps it. A row that
// is no MEID (another length, no hexadecimal digits, a wrong check digit) is passed
// over, never handed out, and named in a box once in the process's life. An MEID that
// the pool holds twice, in two letter cases (a block allocated again in the other case
// before allocations compared case-blind), is handed out through one of its rows only:
// every other row of it that a station finds free is marked in use already (9), so it
// cannot reach two handsets through its two rows.
#include "library_box.h"
#include "library_state.h"
#include "meid_text.h"
#include "odbc_error.h"
#include "odbc_statement.h"
#include "pool_operations.h"
#include "pool_runner.h"
#include "pool_statements.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

int Failed(int code)
{
    ShowError();
    return code;
}

// Up to one millisecond more for each race lost so far, at most 20.
void WaitAfterLosing(int losses)
{
    static std::minstd_rand random(static_cast<unsigned>(getpid()) ^
                                   static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    int most = std::min(losses, 20) * 1000;
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, most)(random)));
}

// Wide enough that a row longer than an MEID shows whole, so it is passed over by its
// whole text.
constexpr int kFoundWidth = 256;

bool IsPoolMeid(const char* found, int status)
{
    return status == kColumnValue && std::strlen(found) == 15 && Meid::FromText(found).has_value();
}

// Each malformed row is named once by a process: the station's operator sees it at the
// first claim that meets it, not at every cycle.
void ReportMalformed(const std::string& product, const std::string& value)
{
    static std::set<std::string> reported;
    if (!reported.insert(product + '\n' + value).second) return;
    ShowMessageBox("Warning", "The pool of " + product + " holds a row that is not an MEID, \"" + value +
                                  "\": it is passed over and never handed out. Correct or remove it.");
}

enum class Twin { kNone, kTwin, kFailed };

// Whether the row found may not be handed out because the pool holds its MEID under
// another letter case as well: of such twins only one row is ever handed out, the one in
// upper case (or, without one, the first in byte order), and only while none of the others
// is taken or produced.
Twin HasTwin(Dialect dialect, const std::string& product, const std::string& found, const std::string& upper)
{
    const std::vector<std::string> forms = MeidCaseForms(upper);
    if (forms.size() < 2) return Twin::kNone;
    StatementValues values(forms.begin(), forms.end());
    char text[16] = {};
    int textStatus = 0;
    int status = 0;
    int statusStatus = 0;
    std::vector<std::pair<std::string, int>> rows;
    {
        OpenStatement s;
        if (!RunWith(s, MeidFormsQuery(dialect, product, forms.size()), values)) return Twin::kFailed;
        s->BindColumnText(1, sizeof text, text, &textStatus);
        s->BindColumnInt(2, &status, &statusStatus);
        int records = s->NumberOfRecords();
        if (records < 0) return Twin::kFailed;
        for (int i = 1; i <= records; ++i) {
            if (!s->FetchRecord(i)) return Twin::kFailed;
            rows.emplace_back(text, status);
        }
        if (!ReleaseStatement(s)) return Twin::kFailed;
    }
    if (rows.size() < 2) return Twin::kNone;
    std::string first = rows[0].first;
    for (const auto& [meid, rowStatus] : rows) {
        if (meid == upper) first = meid;
        else if (first != upper && meid < first) first = meid;
    }
    if (found != first) return Twin::kTwin;
    for (const auto& [meid, rowStatus] : rows)
        if (meid != found && rowStatus != kPoolFree && rowStatus != kPoolInUse) return Twin::kTwin;
    return Twin::kNone;
}

// The products whose pools met a malformed row or an MEID in two letter cases in this
// process: their claims look at each row before taking it, as below, for the process's
// life.
std::set<std::string>& CarefulProducts()
{
    static std::set<std::string> products;
    return products;
}

enum class AtOnce { kClaimed, kEmpty, kCareful, kLookupFailed, kFailed };

// Runs one statement whose result rows are of no interest.
bool RunPlain(const char* text)
{
    OpenStatement s;
    return RunWith(s, text, {}) && ReleaseStatement(s);
}

// SQLite's driver drops the rows of UPDATE ... RETURNING: there the lowest free row is read
// and marked inside one write transaction, which no other claimer can enter meanwhile.
// Anything but the commit rolls the transaction back.
class SqliteTurn {
public:
    bool Begin()
    {
        // The turn among the file's writers first: BEGIN IMMEDIATE would wait in the driver.
        if (OdbcConnection* connection = CurrentConnection()) queued_.emplace(connection->Writers(), true);
        return open_ = RunPlain("BEGIN IMMEDIATE");
    }
    bool Commit()
    {
        open_ = false;
        const bool committed = RunPlain("COMMIT");
        queued_.reset();
        return committed;
    }
    SqliteTurn() = default;
    SqliteTurn(const SqliteTurn&) = delete;
    SqliteTurn& operator=(const SqliteTurn&) = delete;
    ~SqliteTurn()
    {
        if (open_) RunPlain("ROLLBACK");
    }

private:
    std::optional<WriterTurn> queued_;
    bool open_ = false;
};

enum class Took { kRow, kNone, kLookupFailed, kMarkFailed };

// Marks the lowest free row taken and gives its M_MEID into found. A failure before the
// statement that marks has run is a failed lookup.
Took TakeLowestFree(Dialect dialect, const std::string& product, char* found, int* status)
{
    SqliteTurn turn;
    if (dialect == Dialect::kSqlite && !turn.Begin()) return Took::kLookupFailed;
    {
        OpenStatement s;
        const std::string text = dialect == Dialect::kSqlite ? LowestFreeMeidQuery(dialect, product)
                                                             : ClaimLowestFreeStatement(dialect, product);
        StatementValues values{product};
        if (dialect == Dialect::kSqlite) values.emplace_back(std::string());
        if (!RunWith(s, text, values)) return Took::kLookupFailed;
        // Where that statement marks, its row may be taken already.
        const Took failed = dialect == Dialect::kSqlite ? Took::kLookupFailed : Took::kMarkFailed;
        s->BindColumnText(1, kFoundWidth, found, status);
        int records = s->NumberOfRecords();
        if (records < 0 || (records > 0 && !s->FetchRecord(1)) || !ReleaseStatement(s)) return failed;
        if (records == 0) return dialect != Dialect::kSqlite || turn.Commit() ? Took::kNone : failed;
    }
    if (dialect != Dialect::kSqlite) return Took::kRow;
    OpenStatement mark;
    if (!RunWith(mark, ClaimMeidStatement(dialect, product), {std::string(found)})) return Took::kMarkFailed;
    const long long changed = mark->RowCount();
    if (!ReleaseStatement(mark) || changed != 1) return Took::kMarkFailed;
    return turn.Commit() ? Took::kRow : Took::kMarkFailed;
}

enum class Free { kSome, kNone, kFailed };

// Whether the pool holds a free row, taken or not at this moment.
Free AnyFree(Dialect dialect, const std::string& product)
{
    OpenStatement s;
    if (!RunWith(s, LowestFreeMeidQuery(dialect, product), {product, std::string()})) return Free::kFailed;
    const int records = s->NumberOfRecords();
    if (records < 0 || !ReleaseStatement(s)) return Free::kFailed;
    return records > 0 ? Free::kSome : Free::kNone;
}

// Marks the lowest free MEID taken in one step and hands it out when it is a well-formed
// MEID without a twin. A row that is not is freed again at once (none other could take it
// meanwhile) and the claim goes the careful way. A claim that found none while free rows
// remain met only rows other claimers were marking at that moment: it tries again at
// once, since a wait would only lengthen the queue.
AtOnce ClaimAtOnce(Dialect dialect, const std::string& product, char* meid)
{
    char found[kFoundWidth] = {};
    int status = 0;
    Took took = Took::kNone;
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        took = TakeLowestFree(dialect, product, found, &status);
        if (took != Took::kNone) break;
        // SQLite's claim held the file: none found is none free.
        if (dialect == Dialect::kSqlite) return AtOnce::kEmpty;
        switch (AnyFree(dialect, product)) {
        case Free::kNone: return AtOnce::kEmpty;
        case Free::kFailed: return AtOnce::kLookupFailed;
        case Free::kSome: break;
        }
    }
    switch (took) {
    case Took::kLookupFailed: return AtOnce::kLookupFailed;
    case Took::kMarkFailed: return AtOnce::kFailed;
    case Took::kNone: return AtOnce::kCareful;
    case Took::kRow: break;
    }
    const std::string upper = UpperMeid(found);
    if (IsPoolMeid(found, status)) {
        switch (HasTwin(dialect, product, found, upper)) {
        case Twin::kFailed: std::memcpy(meid, upper.c_str(), 16); return AtOnce::kFailed;
        case Twin::kNone: std::memcpy(meid, upper.c_str(), 16); return AtOnce::kClaimed;
        case Twin::kTwin: break;
        }
    }
    CarefulProducts().insert(product);
    OpenStatement s;
    return RunWith(s, UnclaimStatement(dialect, product), {std::string(found)}) && ReleaseStatement(s)
               ? AtOnce::kCareful
               : AtOnce::kFailed;
}

} // namespace

int GetMeid(char* meid, const char* project)
{
    std::string product = project != nullptr ? project : "";
    if (meid == nullptr) {
        SetLastDatabaseError("No buffer for the MEID");
        return Failed(84);
    }
    Dialect dialect = CurrentDialect();
    if (!CarefulProducts().contains(product)) {
        switch (ClaimAtOnce(dialect, product, meid)) {
        case AtOnce::kClaimed: return 0;
        case AtOnce::kEmpty: return 1;
        case AtOnce::kLookupFailed: return Failed(84);
        case AtOnce::kFailed: return Failed(85);
        case AtOnce::kCareful: break;
        }
    }
    const std::string lookup = LowestFreeMeidQuery(dialect, product);
    const std::string claim = ClaimMeidStatement(dialect, product);
    // The rows passed over lie below this text.
    std::string above;
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        char found[kFoundWidth] = {};
        int status = 0;
        {
            OpenStatement s;
            if (!RunWith(s, lookup, {product, above})) return Failed(84);
            s->BindColumnText(1, sizeof found, found, &status);
            int records = s->NumberOfRecords();
            if (records < 0) return Failed(84);
            if (records == 0) return ReleaseStatement(s) ? 1 : Failed(85);
            if (!s->FetchRecord(1)) return Failed(-1);
            if (!ReleaseStatement(s)) return Failed(85);
        }
        if (!IsPoolMeid(found, status)) {
            ReportMalformed(product, found);
            above = found;
            continue;
        }
        const std::string upper = UpperMeid(found);
        switch (HasTwin(dialect, product, found, upper)) {
        case Twin::kFailed: return Failed(84);
        case Twin::kTwin: {
            OpenStatement mark;
            if (!RunWith(mark, MarkTwinStatement(dialect, product), {std::string(found)})) return Failed(85);
            continue;
        }
        case Twin::kNone: break;
        }
        OpenStatement mark;
        if (!RunWith(mark, claim, {std::string(found)})) {
            std::memcpy(meid, upper.c_str(), 16);
            return Failed(85);
        }
        long long changed = mark->RowCount();
        mark.Release();
        if (changed < 0) {
            std::memcpy(meid, upper.c_str(), 16);
            return Failed(85);
        }
        if (changed > 0) {
            std::memcpy(meid, upper.c_str(), 16);
            return 0;
        }
        // Another station marked it between the lookup and the mark: the next free one.
        WaitAfterLosing(attempt + 1);
    }
    SetLastDatabaseError("Other stations took every free MEID found, " + std::to_string(kClaimAttempts) +
                         " times in a row");
    return Failed(85);
}
