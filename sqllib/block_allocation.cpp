// SQLAllocateMEID: a block of MEIDs of one manufacturer code entered into a product's pool
// as free rows, and its block record. The rows go in ascending order, many to one
// prepared INSERT (each statement commits alone, all its rows or none); when one fails,
// its rows go again one by one, so the result is that of inserting row by row: the rows
// below the first that cannot be inserted stay in the pool, that MEID is named, and there
// is no block record.
#include "library_state.h"
#include "meid.h"
#include "meid_case.h"
#include "meid_text.h"
#include "message_box.h"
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

MEIDTableRecord MEIDtableField = {};

namespace {

// Rows per INSERT: 1003 parameters and 1000 rows of VALUES, within what each of the
// databases takes.
constexpr long kRowsPerInsert = 1000;
constexpr std::size_t kMaxWorkOrder = 10; // BlockInfo.M_WO

const char kNoPoolMeid[] = "000000000000000";

enum class End { kFound, kFailed, kFetchFailed };

// The lowest or highest M_MEID of the pool table into meid; fifteen zeros when it is empty.
End PoolEnd(Dialect dialect, const std::string& product, bool highest, char (&meid)[16])
{
    OpenStatement s;
    int status = 0;
    if (!RunWith(s, PoolEndQuery(dialect, product, highest), {})) return End::kFailed;
    s->BindColumnText(1, sizeof meid, meid, &status);
    int records = s->NumberOfRecords();
    if (records < 0) return End::kFailed;
    End result = End::kFound;
    if (records == 0) {
        std::strcpy(meid, kNoPoolMeid);
    } else if (!s->FetchRecord(1) || status == kColumnBadValue) {
        meid[0] = '\0';
        result = End::kFetchFailed;
    }
    return ReleaseStatement(s) ? result : End::kFailed;
}

bool Within(const char* meid, const char* lowest, const char* highest)
{
    return std::strncmp(meid, lowest, 15) >= 0 && std::strncmp(meid, highest, 15) <= 0;
}

long Serial(const char* meid)
{
    char digits[7] = {};
    std::memcpy(digits, meid + 8, 6);
    return std::strtol(digits, nullptr, 16);
}

// The prefix followed by serial as six upper-case hexadecimal digits and the check digit.
void ComposeMeid(const std::string& prefix, long serial, char (&meid)[16])
{
    std::snprintf(meid, sizeof meid, "%.8s%06lX", prefix.c_str(), serial);
    meid[14] = static_cast<char>(CalMEIDChecksum(meid));
    meid[15] = '\0';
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

class PoolInserter {
public:
    PoolInserter(Dialect dialect, const std::string& product) : dialect_(dialect), product_(product) {}

    // Inserts the rows of serials first..last; false when one failed, with that MEID in
    // MEIDtableField.
    bool Insert(const std::string& prefix, long first, long last)
    {
        StatementValues values = Shared();
        values.reserve(values.size() + static_cast<std::size_t>(last - first + 1));
        char meid[16];
        for (long n = first; n <= last; ++n) {
            ComposeMeid(prefix, n, meid);
            values.emplace_back(std::string(meid));
        }
        std::memcpy(MEIDtableField.M_MEID, meid, sizeof meid);
        {
            OpenStatement s;
            if (RunWith(s, InsertPoolRowsStatement(dialect_, product_, static_cast<int>(last - first + 1)), values))
                return true;
        }
        const std::string one = InsertPoolRowsStatement(dialect_, product_, 1);
        for (long n = first; n <= last; ++n) {
            ComposeMeid(prefix, n, meid);
            std::memcpy(MEIDtableField.M_MEID, meid, sizeof meid);
            StatementValues row = Shared();
            row.emplace_back(std::string(meid));
            OpenStatement s;
            if (!RunWith(s, one, row)) return false;
        }
        return true;
    }

private:
    // M_Project, M_MEIDStat and M_AllocatedTime of every row, from MEIDtableField.
    static StatementValues Shared()
    {
        return {std::string(MEIDtableField.M_Project), MEIDtableField.M_MEIDStat,
                std::string(MEIDtableField.M_AllocatedTime)};
    }

    Dialect dialect_;
    const std::string& product_;
};

} // namespace

int AllocateMeid(char* startMeid, char* endMeid, const char* project, const char* workOrder)
{
    if (startMeid == nullptr || endMeid == nullptr) return 86;
    std::string product = project != nullptr ? project : "";
    std::string order = workOrder != nullptr ? workOrder : "";
    // A product name no station could use is refused before the pool is even looked at.
    if (const std::string problem = ProductNameProblem(product); !problem.empty())
        return Refused("The product name \"" + product + "\" " + problem);
    // The pool keeps MEIDs in upper case; the overlap test compares upper case too.
    UpperMeidInPlace(startMeid);
    UpperMeidInPlace(endMeid);
    WriteCheckDigit(startMeid);
    WriteCheckDigit(endMeid);
    Dialect dialect = CurrentDialect();

    char lowest[16] = {};
    char highest[16] = {};
    if (PoolEnd(dialect, product, false, lowest) == End::kFailed) {
        ShowError();
        return 87;
    }
    switch (PoolEnd(dialect, product, true, highest)) {
    case End::kFailed: ShowError(); return 87;
    case End::kFetchFailed: ShowError(); return 95;
    case End::kFound: break;
    }
    if (Within(startMeid, lowest, highest) || Within(endMeid, lowest, highest)) {
        ShowMessageBox("提示", "有一部分MEID号已经分配过了");
        return -1;
    }
    if (VerifyMEID(startMeid) != 0 || VerifyMEID(endMeid) != 0) return 86;
    if (std::strncmp(startMeid, endMeid, 8) != 0) return 89;
    // Values the tables cannot hold whole would be refused halfway, or cut so that the
    // pool no longer matches its product: refused before anything is written.
    if (order.size() > kMaxWorkOrder) return Refused("The work order " + order + " is longer than 10 characters");

    const std::string prefix(startMeid, 8);
    const long first = Serial(startMeid);
    const long last = Serial(endMeid);
    const std::string time = CurrentTimeText();
    std::snprintf(MEIDtableField.M_Project, sizeof MEIDtableField.M_Project, "%s", product.c_str());
    MEIDtableField.M_MEIDStat = 0;
    std::snprintf(MEIDtableField.M_AllocatedTime, sizeof MEIDtableField.M_AllocatedTime, "%s", time.c_str());

    PoolInserter inserter(dialect, product);
    for (long n = first; n <= last; n += kRowsPerInsert) {
        if (!inserter.Insert(prefix, n, std::min(last, n + kRowsPerInsert - 1)))
            return InsertFailed(MEIDtableField.M_MEID);
    }

    OpenStatement s;
    const int quantity = static_cast<int>(last - first + 1);
    if (!RunWith(s, InsertBlockStatement(dialect),
                 {product, order, MeidText(startMeid), MeidText(endMeid), time, quantity}))
        return InsertFailed(last >= first ? MEIDtableField.M_MEID : MeidText(endMeid).c_str());
    return 0;
}
