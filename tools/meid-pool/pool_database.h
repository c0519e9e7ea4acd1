// The pool tool's way to the database: the connection settings, and the MEIDs it is
// given, checked and completed before any of them reaches the library.
#pragma once

#include <optional>
#include <string>

struct PoolDatabase {
    std::string server = "sqlite:line.db";
    std::string database;
    std::string user;
    std::string password;
};

// Connects through the library (its boxes go to standard error); true when connected.
bool ConnectPool(const PoolDatabase& db);

// The fifteen-character MEID of text in upper case (see Meid::FromText): fourteen
// hexadecimal digits completed with their check digit, or fifteen whose last is theirs.
// Nothing when text is neither.
std::optional<std::string> CompleteMeid(const std::string& text);

// The condition of the pool rows of meid, under any letter case the pool may keep it in.
std::string PoolMeidCondition(const std::string& meid);

// Whether the pool of product holds meid; nothing when the query failed.
std::optional<bool> PoolHolds(const std::string& product, const std::string& meid);
