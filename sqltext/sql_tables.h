// The tables of the line's database by name, the statuses of an MEID in its product's
// pool, and the indexes the station and the library make. Per product: Project_<product>
// (the handsets produced), MEIDBlock_<product> (the MEID pool), MEIDReserve_<product> (the
// reservations of a database made before the line kept one table of them), Rework_<product>
// (made by another program of the line), Cycles_<product> and Measurements_<product> (the
// station's cycles); shared: WorkOrders, Projects, BlockInfo, MEIDReserve (the scanned MEIDs
// reserved for a handset) and ReworkLog. Pure functions over text.
#pragma once

#include "sql_dialect.h"

#include <initializer_list>
#include <string>
#include <string_view>

enum class SqlTable {
    kProduction,
    kPool,
    kWorkOrders,
    kProjects,
    kBlockInfo,
    kReservation,
    kOldReservation,
    kReworkLog,
    kRework,
    kCycles,
    kMeasurements,
};

// M_MEIDStat of a pool row. An unscoped enumeration: the library's records carry the
// status as an int.
enum PoolStatus : int {
    kPoolFree = 0,
    kPoolTaken = 1,    // claimed by a station that may be writing it into a handset
    kPoolProduced = 2, // in a handset and recorded
    kPoolInUse = 9,    // found in use already: never handed out again
};

// "M_MEIDStat = <status>", for conditions and SET lists; "M_MEIDStat <> <status>";
// "M_MEIDStat IN (<status>, ...)".
std::string PoolStatusIs(PoolStatus status);
std::string PoolStatusIsNot(PoolStatus status);
std::string PoolStatusIn(std::initializer_list<PoolStatus> statuses);

// The name before "_<product>" of a product's table ("Project", "MEIDBlock"), or the whole
// name of a shared one.
std::string_view TableBaseName(SqlTable table);

// Whether the table is one per product.
bool IsProductTable(SqlTable table);

// The table's name: base name, "_" and product for a product's table; product is not used
// for a shared one.
std::string TableName(SqlTable table, std::string_view product = {});

// The table's name as an identifier of the dialect.
std::string QuotedTable(Dialect dialect, SqlTable table, std::string_view product = {});

// Makes the index named index over columns (a column list in parentheses, expressions
// allowed) of the table named table, only when the table has none of that name. Both
// names enter only as quoted identifiers and text literals.
std::string CreateIndexStatement(Dialect dialect, const std::string& index, const std::string& table,
                                 const std::string& columns);
