// Connecting, MEID texts and the pool's membership test, over the library's exports.
#include "pool_database.h"

#include "meid.h"
#include "meid_case.h"
#include "pool_options.h"
#include "sql_quoting.h"
#include "sqllib.h"

#include <cctype>
#include <cstdio>

bool ConnectPool(const PoolDatabase& db)
{
    return SQLConnect(db.server.c_str(), db.database.c_str(), db.user.c_str(), db.password.c_str()) == SQLLIB_OK;
}

std::optional<std::string> CompleteMeid(const std::string& text)
{
    if (text.size() != 14 && text.size() != 15) return std::nullopt;
    for (std::size_t i = 0; i < 14; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    std::string meid = UpperMeid(text.substr(0, 14));
    meid += static_cast<char>(CalMEIDChecksum(meid.c_str()));
    if (text.size() == 15 && VerifyMEID(text.c_str()) != 0) return std::nullopt;
    return meid;
}

std::string MeidOfSerial(const std::string& prefix, long serial)
{
    char meid[16] = {};
    std::snprintf(meid, sizeof meid, "%.8s%06lX", prefix.c_str(), serial);
    meid[14] = static_cast<char>(CalMEIDChecksum(meid));
    return meid;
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
    if (SQL_GetMEIDBlockFromSQL(product.c_str(), condition.c_str(), &record, 1, &count) != SQLLIB_OK)
        return std::nullopt;
    return count > 0;
}
