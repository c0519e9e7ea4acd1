// The rework log: one row of the shared ReworkLog table for each MEID the pool tool
// returns to a pool, saying who (the login and the workstation), when, from which status,
// which handset the engineer stated no longer holds it, and why.
#pragma once

#include "sql_dialect.h"

#include <string>

struct ReworkEntry {
    std::string product;
    std::string meid;   // fifteen characters, upper case
    int status = 0;     // the pool status before the rework; -1 for an MEID in no pool
    std::string serial; // the handset stated erased, or empty
    std::string reason;
};

// The INSERT of entry's row, made by whoever runs the tool on this workstation now (every
// value a quoted literal), in the dialect of the database.
std::string ReworkLogStatement(Dialect dialect, const ReworkEntry& entry);

// Adds entry's row through the library's statement runner; false when it failed (after
// the library's box).
bool LogRework(const ReworkEntry& entry);
