// Connecting, MEID texts and the pool's membership test, over the library's exports.
#include "pool_database.h"

#include "meid_text.h"
#include "pool_options.h"
#include "sql_quoting.h"
#include "sqllib.h"

#include <cstdio>

// Checks and completes a typed MEID, turns the completed text into a WHERE clause covering its
// letter-case forms, and runs that clause against one product's pool, which needs the connection
// made first.
bool ConnectPool(const PoolDatabase& db)
{
    return SQLConnect(db.server.c_str(), db.database.c_str(), db.user.c_str(), db.password.c_str()) == SQLLIB_OK;
}

std::optional<std::string> CompleteMeid(const std::string& text)
{
    const std::optional<Meid> meid = Meid::FromText(text);
    if (!meid) return std::nullopt;
    return meid->Text();
}

std::string PoolMeidCondition(const std::string& meid)
{
    std::string list;
    for (const std::string& form : MeidCaseForms(meid)) list += (list.empty() ? "" : ", ") + TextLiteral(form);
    return "WHERE M_MEID IN (" + list + ")";
}

std::optional<bool> PoolHolds(const std::string& product, const std::string& meid)
{
    MEIDBlockRecord record{};
    int count = 0;
    const std::string condition = PoolMeidCondition(meid);
    // The buffer has room for one record, and one match settles the question. A failed query
    // returns nothing, so the caller can tell an error from absence.
    if (SQL_GetMEIDBlockFromSQL(product.c_str(), condition.c_str(), &record, 1, &count) != SQLLIB_OK)
        return std::nullopt;
    return count > 0;
}
