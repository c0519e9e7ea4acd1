// The statements that look at every product of the database at once, for the duplicate
// check: an MEID is one handset's on the whole line. The products are found in the
// catalogue by their tables (Project_<product>, MEIDBlock_<product>, the per-product
// reservation tables MEIDReserve_<product> made before the line shared one); each table
// is read through its own index in one statement, a UNION ALL of lookups whose rows are
// (kind, foreign, serial text). Every value is a parameter marker (?); a table's name
// enters only quoted. Pure functions over text.
#pragma once

#include "sql_quoting.h"

#include <cstddef>
#include <string>
#include <string_view>

// The kinds of rows of the line lookups.
enum LineRowKind : int {
    kLineRecord = 0,      // a production record of the MEID: its M_SN
    kLineReservation = 1, // a reservation of the MEID for a handset: its S_SN
    kLinePoolRow = 2,     // a pool row of the MEID that is not free: its M_SN
    kLineSerial = 3,      // a production record of the serial number: its M_IMEIMEID
};

// The table and column names of the catalogue that the line lookups read (no parameter):
// one row per table whose name begins with Project_, MEIDBlock_ or MEIDReserve and per
// column of it among M_SN, M_IMEIMEID, M_MEID, M_MEIDStat, S_MEID, S_SN and S_Project,
// the column's name in lower case.
std::string LineTablesQuery(Dialect dialect);

// Whether two table names name one table in the dialect: PostgreSQL keeps the case of a
// quoted name, SQLite and SQL Server (in its usual collations) do not.
bool SameTableName(Dialect dialect, std::string_view a, std::string_view b);

// The lookups, each to be joined to the others by UNION ALL; foreign says whether the
// table belongs to another product than the one checked.
// The records of an MEID in any letter case (parameter: the MEID in upper case).
std::string RecordLookup(Dialect dialect, const std::string& table, bool foreign);
// The reservation of an MEID in the line's reservation table, foreign when it is another
// product's (parameters: the product checked, the MEID in upper case).
std::string ReservationLookup(Dialect dialect);
// The reservation of an MEID in a product's reservation table of before (parameter: the
// MEID in upper case).
std::string OldReservationLookup(Dialect dialect, const std::string& table, bool foreign);
// The pool rows of an MEID that are not free under forms texts (parameters: the texts).
std::string PoolRowLookup(Dialect dialect, const std::string& table, std::size_t forms);
// The records of a serial number (parameter: the serial number).
std::string SerialLookup(Dialect dialect, const std::string& table);
