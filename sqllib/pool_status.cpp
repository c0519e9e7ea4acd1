// SQLSubmitMEID and SQLReworkMEID: an MEID marked produced, or returned to the pool with
// its production records and its reservation for a handset removed. Both take the MEID
// in upper case and find its pool row and records in any letter case.
#include "library_state.h"
#include "meid_text.h"
#include "pool_index.h"
#include "pool_operations.h"
#include "pool_runner.h"
#include "pool_statements.h"
#include "table_schema.h"
#include "time_text.h"

#include <cstring>

namespace {

// The time text followed by the texts the pool may hold the MEID under.
StatementValues WithForms(StatementValues values, const std::string& meid)
{
    for (std::string& form : MeidCaseForms(meid)) values.emplace_back(std::move(form));
    return values;
}

} // namespace

int SubmitMeid(char* meid, const char* project)
{
    std::string product = project != nullptr ? project : "";
    std::string text;
    if (meid != nullptr) {
        UpperMeidInPlace(meid);
        CompleteMeidInPlace(meid);
        meid[15] = '\0';
        text = MeidText(meid);
    }
    OpenStatement s;
    const StatementValues values = WithForms({CurrentTimeText()}, text);
    if (!RunWith(s, SubmitMeidStatement(CurrentDialect(), product, values.size() - 1), values)) {
        ShowError();
        return 85;
    }
    return 0;
}

int ReworkMeid(const char* meid, const char* project)
{
    std::string product = project != nullptr ? project : "";
    char own[16] = {};
    if (meid != nullptr) std::memcpy(own, meid, strnlen(meid, 15));
    UpperMeidInPlace(own);
    CompleteMeidInPlace(own);
    std::string text = MeidText(own);
    Dialect dialect = CurrentDialect();
    {
        OpenStatement s;
        // No row changed (the MEID was free) is success.
        const StatementValues forms = WithForms({}, text);
        if (!RunWith(s, ReworkStatusStatement(dialect, product, forms.size()), forms)) {
            ShowError();
            return 85;
        }
    }
    {
        OpenStatement s;
        if (!RunWith(s, ReworkDeleteStatement(dialect, product), {text})) {
            ShowError();
            return 92;
        }
    }
    // The product's reservation of the MEID, in the line's table and in the product's own
    // of before; a database made before the one or without the other has none there.
    const struct {
        std::string table;
        std::string statement;
        StatementValues values;
    } reservations[] = {
        {TableName(GuardTables()[0], ""), ReservationDeleteStatement(dialect), {text, product}},
        {OldReserveTableName(product), OldReservationDeleteStatement(dialect, product), {text}},
    };
    for (const auto& r : reservations) {
        std::optional<bool> exists = TableExists(r.table);
        OpenStatement s;
        if (!exists || (*exists && !RunWith(s, r.statement, r.values))) {
            ShowError();
            return 92;
        }
    }
    return 0;
}
