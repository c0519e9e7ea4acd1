// The statements of the MEID pool operations and the pool's index, in each database's
// dialect. Every value is a parameter marker (?); a product name enters only inside the
// quoted table identifiers. Pure functions over text.
#pragma once

#include "sql_tables.h"

#include <cstddef>
#include <string>

// The quoted tables of product: Project_<product>, MEIDBlock_<product>, and BlockInfo.
std::string ProductionTable(Dialect dialect, const std::string& product);
std::string PoolTable(Dialect dialect, const std::string& product);
std::string BlockInfoTable(Dialect dialect);

// The quoted table of the scanned MEIDs reserved for a handset before their write, shared
// by the products (MEIDReserve), a product's own of before (MEIDReserve_<product>), and the
// shared ReworkLog.
std::string ReserveTable(Dialect dialect);
std::string OldReserveTable(Dialect dialect, const std::string& product);

// "(?, ?, ...)" of n markers.
std::string Markers(std::size_t n);
std::string ReworkLogTable(Dialect dialect);

// M_MEID of the lowest free row of a product above a text (parameters: the product name,
// the text; the empty text for the lowest of all).
std::string LowestFreeMeidQuery(Dialect dialect, const std::string& product);
// M_MEID and M_MEIDStat of the rows under any of forms texts of one MEID (parameters: the
// texts).
std::string MeidFormsQuery(Dialect dialect, const std::string& product, std::size_t forms);
// Marks a free row in use already (parameter: the row's M_MEID as it is stored).
std::string MarkTwinStatement(Dialect dialect, const std::string& product);
// Marks an MEID taken only while it is still free (parameter: the MEID).
std::string ClaimMeidStatement(Dialect dialect, const std::string& product);
// Marks the lowest free MEID of a product taken in one statement and gives its M_MEID as
// stored (parameter: the product name). On PostgreSQL and SQL Server a row another
// claimer is marking at that moment is skipped: with all candidates being marked there is
// no result although free rows remain.
std::string ClaimLowestFreeStatement(Dialect dialect, const std::string& product);
// Frees an MEID this claimer has just marked taken (parameter: the row's M_MEID as stored).
std::string UnclaimStatement(Dialect dialect, const std::string& product);
// Marks an MEID produced at a time (parameters: the time text, then the forms texts of
// the MEID, see meid_text.h).
std::string SubmitMeidStatement(Dialect dialect, const std::string& product, std::size_t forms);
// Frees an MEID that is not free (parameters: the forms texts of the MEID).
std::string ReworkStatusStatement(Dialect dialect, const std::string& product, std::size_t forms);
// Deletes the production records of an MEID, in any letter case (parameter: the MEID in
// upper case).
std::string ReworkDeleteStatement(Dialect dialect, const std::string& product);
// Deletes a product's reservation of an MEID (parameters: the MEID in upper case, the
// product), and the reservation in a product's table of before (parameter: the MEID).
std::string ReservationDeleteStatement(Dialect dialect);
std::string OldReservationDeleteStatement(Dialect dialect, const std::string& product);
// The lowest or highest M_MEID of the whole pool table in upper case, in the order of
// the upper-case texts, so that a block stored in lower case is seen where it lies.
std::string PoolEndQuery(Dialect dialect, const std::string& product, bool highest);
// Inserts rows pool rows of one product, status and time (parameters: M_Project,
// M_MEIDStat, M_AllocatedTime, then the M_MEID of each row).
std::string InsertPoolRowsStatement(Dialect dialect, const std::string& product, int rows);
// The block record (parameters: M_Project, M_WO, M_StartMEID, M_EndMEID, M_AllocatedTime,
// M_Quantity).
std::string InsertBlockStatement(Dialect dialect);

// One row when the database has a table of that name (parameter: the table name).
std::string TableExistsQuery(Dialect dialect);
// One row when a product's production table has the column M_IMEIMEID (parameter: on SQL
// Server the quoted table name, elsewhere the table name).
std::string RecordColumnQuery(Dialect dialect);
// The index that finds a product's lowest free MEID without passing over the others.
std::string PoolIndexStatement(Dialect dialect, const std::string& product);
// The index that finds a product's production records of an MEID as the duplicate check's
// lookup compares them (RecordLookup, line_statements.h), made only when the table has none of its name: on PostgreSQL
// and SQLite over UPPER(M_IMEIMEID), on SQL Server over M_IMEIMEID.
std::string RecordIndexStatement(Dialect dialect, const std::string& product);
