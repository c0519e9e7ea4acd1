// The station's own statements on the production database, run through the SQL
// library's statement runner on the connection opened at start-up: the pool status of an
// MEID, the production record of a handset, and the progress of the product's rework
// table. The texts come from station_statements.h.
#pragma once

#include "sql_quoting.h"
#include "sql_tables.h"

// Runs statement through the library, its values bound to its markers: 0 when it ran, -1
// when the library reported a failure (after its box).
int RunValuedStatement(const ValuedStatement& statement);

// Sets the pool status of meid in product's pool: 0 when the statement ran, -1 when the
// library reported a failure (after its box). Adds no row.
int SetMEIDStat(const char* meid, const char* product, PoolStatus status);

// Marks meid in use already in product's pool, naming the handset sn that holds it or
// may hold it; with onlyUnproduced a produced MEID stays produced. 0 or -1, no row.
int MarkMEIDInUse(const char* meid, const char* product, const char* sn, bool onlyUnproduced);

// 1 when the current product's pool holds meid not free (taken by a station, produced or in
// use already), 0 when it holds it free or not at all, -1 when the query failed (after the
// library's box). Adds no row.
int PoolMEIDNotFree(const char* meid);

// Reserves the scanned meid for the handset sn before it is written (a reservation held
// already stays as it is): 0 when the statement ran, -1 otherwise. Adds no row.
int ReserveMEID(const char* meid, const char* sn);

// Removes the reservation of meid for sn once the handset is recorded, or shows that it
// does not hold it. Adds no row; a failure leaves the reservation, which keeps the MEID
// for this handset only.
void ReleaseMEIDReservation(const char* meid, const char* sn);

// Records the handset meid, sn in the current product's production table with the
// moment of recording: 0 when inserted, -1 otherwise. Adds its own row either way.
int InsertRecord(const char* meid, const char* sn);

// Step 1 marks the rework of meid under way (0 to 1), step 2 done (1 to 2), in product's
// rework table when the database's catalogue has one: 0 when done (also without a table
// or a matching row), -1 when a statement failed (with a FAIL row) or for any other step
// (without a row).
int UpdataReworkTable(const char* product, const char* meid, int step);
