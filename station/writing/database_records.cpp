// The station's statements through SQL_RunSQLParams, prepared once on the connection; see database_records.h. The
// rework table is made by another program of the line and may be missing: its presence is
// read from the catalogue through the library's block query, whose result the statement
// runner would discard.
#include "database_records.h"

#include "connected_dialect.h"
#include "date_time.h"
#include "result_table.h"
#include "row_texts.h"
#include "settings.h"
#include "sqllib.h"
#include "station_statements.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// 1 when the catalogue holds the rework table, 0 when not, -1 when the lookup failed.
int ReworkTableExists(const char* product)
{
    const std::string condition = ReworkTableCondition(ConnectedDialect(), product);
    MEIDBlockInfoRecord record{};
    int found = 0;
    if (SQL_GetMEIDBlockInfoFromSQL(condition.c_str(), &record, 1, &found) != SQLLIB_OK) return -1;
    return found > 0 ? 1 : 0;
}

} // namespace

int RunValuedStatement(const ValuedStatement& statement)
{
    std::vector<const char*> values;
    for (const std::optional<std::string>& value : statement.values) values.push_back(value ? value->c_str() : nullptr);
    return SQL_RunSQLParams(statement.text.c_str(), static_cast<int>(values.size()), values.data()) == SQLLIB_OK ? 0
                                                                                                                 : -1;
}

int SetMEIDStat(const char* meid, const char* product, PoolStatus status)
{
    return RunValuedStatement(PoolStatusStatement(ConnectedDialect(), product, meid, status));
}

int MarkMEIDInUse(const char* meid, const char* product, const char* sn, bool onlyUnproduced)
{
    return RunValuedStatement(PoolInUseStatement(ConnectedDialect(), product, meid, sn, onlyUnproduced));
}

int PoolMEIDNotFree(const char* meid)
{
    const std::string condition = PoolMeidNotFreeCondition(meid);
    MEIDBlockRecord record{};
    int found = 0;
    if (SQL_GetMEIDBlockFromSQL(ProdInfo.ProjectName, condition.c_str(), &record, 1, &found) != SQLLIB_OK) return -1;
    return found > 0 ? 1 : 0;
}

int ReserveMEID(const char* meid, const char* sn)
{
    const DateTimeText now = DateTimeNow();
    return RunValuedStatement(
        ReserveStatement(ConnectedDialect(), ProdInfo.ProjectName, meid, sn, now.date + " " + now.time));
}

void ReleaseMEIDReservation(const char* meid, const char* sn)
{
    RunValuedStatement(UnreserveStatement(ConnectedDialect(), ProdInfo.ProjectName, meid, sn));
}

int InsertRecord(const char* meid, const char* sn)
{
    if (RunValuedStatement(
            ProductionRecordStatement(ConnectedDialect(), ProdInfo.ProjectName, meid, sn, LocalTimeNow())) != 0) {
        FailStep(RowTextOf(Row::SubmitDatabaseFail));
        return -1;
    }
    PassStep(RowTextOf(Row::SubmitDatabase));
    return 0;
}

int UpdataReworkTable(const char* product, const char* meid, int step)
{
    const std::optional<ValuedStatement> statement = ReworkStatement(ConnectedDialect(), product, meid, step);
    if (!statement) return -1;
    const int exists = ReworkTableExists(product);
    if (exists < 0 || (exists == 1 && RunValuedStatement(*statement) != 0)) {
        FailStep(RowTextOf(Row::ReworkFail));
        return -1;
    }
    PassStep(RowTextOf(Row::ReworkUpdated));
    return 0;
}
