// The statements the station composes itself for the production database: the pool
// status of an MEID, the production record of a handset, and the rework table's
// progress. Pure functions over text. The product name enters only inside the quoted
// table identifier of the connected database's dialect; every text value of a statement
// travels apart from its text, bound to a marker (and in the conditions of the library's
// queries is a string literal with its single quotes doubled), and numbers are the
// station's own, so no serial number, MEID or product name can change what a statement
// does (sql_quoting.h), and each statement's text is the same from one handset to the
// next. MEIDs go into the database in upper case.
#pragma once

#include "sql_quoting.h"
#include "sql_tables.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// Sets M_MEIDStat of the pool row of meid, found under any of the letter cases a pool may
// keep it in (meid_text.h).
ValuedStatement PoolStatusStatement(Dialect dialect, std::string_view product, std::string_view meid,
                                    PoolStatus status);

// Marks the pool row of meid in use already and names in its M_SN the serial number
// sn of the handset that holds it or may hold it (cut to the column's 20 characters).
// With onlyUnproduced, only a row that is free or taken changes: a produced MEID stays
// produced.
ValuedStatement PoolInUseStatement(Dialect dialect, std::string_view product, std::string_view meid,
                                   std::string_view sn, bool onlyUnproduced);

// A condition for the library's pool query: the rows of meid (any letter case) that are not
// free, so that a station may be writing it or a handset may hold it.
std::string PoolMeidNotFreeCondition(std::string_view meid);

// Reserves the scanned meid for the handset sn of product at time in the line's
// reservation table MEIDReserve, unless it is reserved already, for any handset of any
// product (SQLCheckDuplicate tells which): one reservation of an MEID on the whole line,
// also when two stations reserve it at the same moment.
ValuedStatement ReserveStatement(Dialect dialect, std::string_view product, std::string_view meid, std::string_view sn,
                                 std::string_view time);

// Removes the reservation of meid for the handset sn of product.
ValuedStatement UnreserveStatement(Dialect dialect, std::string_view product, std::string_view meid,
                                   std::string_view sn);

// Inserts the production record meid (in upper case), sn, recorded at the local time recorded.
ValuedStatement ProductionRecordStatement(Dialect dialect, std::string_view product, std::string_view meid,
                                          std::string_view sn, const std::tm& recorded);

// Moves the rework rows of meid (in any letter case) on: step 1 from 0 (requested) to 1
// (under way), step 2 from 1 to 2 (done). None for any other step.
std::optional<ValuedStatement> ReworkStatement(Dialect dialect, std::string_view product, std::string_view meid,
                                               int step);

// A condition for the library's block query (eight columns) whose result has one row for
// each user table of the catalogue named Rework_<product>, and no row of the block table.
std::string ReworkTableCondition(Dialect dialect, std::string_view product);
