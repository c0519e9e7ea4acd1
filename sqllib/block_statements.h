// The statements of block allocation beyond the pool's own, in each database's dialect:
// the catalogue's tables (to find every product's pool), the pool rows within a range,
// and the block record found and grown as its rows go in. Every value is a parameter
// marker (?). Pure functions over text.
#pragma once

#include "sql_dialect.h"

#include <string>

// The name of every table of the database (no parameter).
std::string TableNamesQuery(Dialect dialect);
// The number of pool rows of a pool table whose M_MEID lies in [from, below) (parameters:
// from, below).
std::string PoolRangeCountQuery(Dialect dialect, const std::string& product);
// M_EndMEID and M_AllocatedTime of the block record of a product, first MEID and work
// order (parameters: M_Project, M_StartMEID, M_WO).
std::string BlockRecordQuery(Dialect dialect);
// Gathers the statistics of a product's pool table for PostgreSQL's planner (no
// parameter).
std::string AnalyzePoolStatement(Dialect dialect, const std::string& product);
// PostgreSQL: the rows the planner's statistics count in a table, -1 when it has none yet
// (parameter: the table's quoted name).
std::string PlannedRowsQuery();
// Whether the database makes a block's rows itself from their serials
// (PoolSeriesStatement); SQL Server is sent each row's MEID instead.
bool MakesPoolSeries(Dialect dialect);
// Inserts free rows of a product's pool for the serials first..last of one manufacturer
// code, each MEID made by the database: the code, the serial as six upper-case
// hexadecimal digits, and the check digit (parameters: first, last, M_Project, the code,
// its share of the check sum modulo 16, M_MEIDStat, M_AllocatedTime). SQLite and
// PostgreSQL only.
std::string PoolSeriesStatement(Dialect dialect, const std::string& product);
// Grows that block record (parameters: M_EndMEID, M_Quantity, then M_Project,
// M_StartMEID, M_WO).
std::string GrowBlockStatement(Dialect dialect);
