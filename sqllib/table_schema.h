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

// The tables that keep one MEID in one handset beyond the five, created after them, both
// shared by the products: MEIDReserve, the scanned MEIDs reserved for a handset's serial
// number of a product before their write (S_MEID, key: one reservation of an MEID on the
// whole line; S_SN, S_Project, S_Datetime), and ReworkLog, one row for each MEID the
// line's pool tool returned to a pool (who, when, why).
const std::array<TableDefinition, 2>& GuardTables();

// The reservation table of one product that the line kept before it shared one,
// MEIDReserve_<product> (S_MEID, S_SN, S_Datetime): no longer made, its rows still count.
std::string OldReserveTableName(std::string_view product);

// "name type[ PRIMARY KEY]" for each column, joined by commas, in the dialect's types.
std::string ColumnList(Dialect dialect, const TableDefinition& table);

// The table's name for product (see sql_tables.h).
std::string TableName(const TableDefinition& table, std::string_view product);
