// The production database's tables as data: per product Project_<product> (the handsets
// produced) and MEIDBlock_<product> (the MEID pool), shared WorkOrders, Projects and
// BlockInfo, in the order they are created, then the reservation and rework log tables,
// with their columns in SQL Server types.
#pragma once

#include "sql_tables.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

struct ColumnDefinition {
    const char* name;
    const char* type; // SQL Server type
    bool key;
};

struct TableDefinition {
    SqlTable table;
    std::span<const ColumnDefinition> columns;
};

const std::array<TableDefinition, 5>& ProductionTables();

// The tables that keep one MEID in one handset beyond the five, created after them:
// MEIDReserve_<product>, the scanned MEIDs reserved for a handset's serial number before
// their write (S_MEID, key, S_SN, S_Datetime), and the shared ReworkLog, one row for each
// MEID the line's pool tool returned to a pool (who, when, why).
const std::array<TableDefinition, 2>& GuardTables();

// "name type[ PRIMARY KEY]" for each column, joined by commas, in the dialect's types.
std::string ColumnList(Dialect dialect, const TableDefinition& table);

// The table's name for product (see sql_tables.h).
std::string TableName(const TableDefinition& table, std::string_view product);
