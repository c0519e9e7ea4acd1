// The index of a product's pool, made together with a new pool table (a table found
// already is left as it is), and the index of its production records by MEID, made with
// the table and added to one made before the line had it.
#pragma once

#include "table_schema.h"

#include <optional>
#include <string>

bool IsPoolTable(const TableDefinition& table);
bool IsRecordTable(const TableDefinition& table);

// Whether the database has a table named name; nothing when the lookup failed (error
// recorded).
std::optional<bool> TableExists(const std::string& name);

// Creates the index of product's pool; false on failure (error recorded).
bool CreatePoolIndex(const std::string& product);

// Creates the index of product's production records by MEID unless it has it or has no
// column M_IMEIMEID (a table of another layout, left as it is); false on failure (error
// recorded).
bool CreateRecordIndex(const std::string& product);
