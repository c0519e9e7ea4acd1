/* SQL: the production database library of the MEID line. One database connection per
   process, the statement runner, and the creation of a product's tables. Every text is a
   NUL-terminated 8-bit text in the caller's buffer; every operation returns an int, 0 for
   success or one of the codes below, and shows its own "Database Error" box on a database
   failure before it returns. The MEID pool and the record queries follow the connection.
   Plain C, usable from C and C++. */
#ifndef SQLLIB_SQLLIB_H
#define SQLLIB_SQLLIB_H

#include "sqllib_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes; each number means the same in every operation that returns it. */
enum {
    SQLLIB_OK = 0,
    SQLLIB_NOT_ERROR = 1,             /* no free MEID; MEID and serial number already recorded together */
    SQLLIB_FAILED = -1,               /* database failure of a statement or a record query */
    SQLLIB_DUPLICATE_SN = -2,         /* duplicate serial number */
    SQLLIB_CONNECT_FAILED = 80,       /* opening the connection failed */
    SQLLIB_DISCONNECT_FAILED = 81,    /* closing the connection failed */
    SQLLIB_FREE_LOOKUP_FAILED = 84,   /* the free-MEID lookup failed */
    SQLLIB_STATUS_FAILED = 85,        /* a status change in the MEID pool failed */
    SQLLIB_INVALID_MEID = 86,         /* an MEID is not fourteen hexadecimal digits and more */
    SQLLIB_LOOKUP_FAILED = 87,        /* a lookup failed */
    SQLLIB_BLOCK_PREFIX_DIFFERS = 89, /* the start and end MEID of a block differ in their first eight characters */
    SQLLIB_INSERT_FAILED = 90,        /* inserting a pool row or the block record failed */
    SQLLIB_REWORK_DELETE_FAILED = 92, /* deleting the production record of a reworked MEID failed */
    SQLLIB_CREATE_TABLE_FAILED = 93,  /* creating a table failed */
    SQLLIB_NO_MEMORY = 94,            /* no memory for the statement text */
    SQLLIB_FETCH_FAILED = 95          /* a matching record was found but fetching it failed */
};

/* Connects to the database named by ServerName:
     sqlite:<file>               an SQLite file, created on first use; a relative path is
                                 taken from the program's folder
     postgresql:<host>[:<port>]  a PostgreSQL server
     odbc:<name>                 a data source of the ODBC configuration
     anything else               a SQL Server: host, host\instance or host,port
   with DataBase, UserID and password as the database and its login (SQLite uses none of
   them). Returns 0 when connected, 80 otherwise. */
SQLLIB_API int SQLConnect(const char* ServerName, const char* DataBase, const char* UserID, const char* password);

/* Closes the connection. Returns 0, or 81 when there is none or closing it failed. */
SQLLIB_API int SQLDisConnect(void);

/* The dialect of the database the open connection reached, as the library speaks it: chosen
   from the DBMS name its ODBC driver reports, whatever the form of ServerName (an odbc:
   data source included). A program that composes statements for SQL_RunSQLInstance quotes
   its identifiers by it. SQLLIB_DIALECT_NONE without a connection. */
enum {
    SQLLIB_DIALECT_NONE = -1,
    SQLLIB_DIALECT_SQLSERVER = 0,
    SQLLIB_DIALECT_POSTGRESQL = 1,
    SQLLIB_DIALECT_SQLITE = 2
};
SQLLIB_API int SQL_GetDialect(void);

/* Runs one statement given as complete text; any result rows are discarded. Returns 0 when
   it ran, -1 when it failed, 94 when there is no memory for a copy of the text. */
SQLLIB_API int SQL_RunSQLInstance(const char* SQLCommand);

/* Runs one statement whose values are given apart from its text: each ? marker of
   statement, in order, takes the next of the count texts of values (a null pointer is
   NULL), so that no value can change what the statement does. The statement is prepared
   once on the connection and run again at every later call with the same text; any result
   rows are discarded. Returns 0 when it ran, -1 when it failed (also when count is not the
   number of markers), 94 when there is no memory for a copy of the texts. */
SQLLIB_API int SQL_RunSQLParams(const char* statement, int count, const char* const* values);

/* Creates the tables of product project (Project_<project>, MEIDBlock_<project>) and the
   shared tables WorkOrders, Projects and BlockInfo, then the shared MEIDReserve (scanned
   MEIDs reserved for a handset of a product) and ReworkLog, each only when it is missing;
   existing tables are left as they are. Returns 0 when all seven exist afterwards, 93 when
   creating one failed, 94 when there is no memory for a statement text. */
SQLLIB_API int SQL_CreateTable(const char* project);

/* The MEID pool of a product (table MEIDBlock_<Project>). An MEID crosses as fourteen
   hexadecimal digits and, once completed, its check digit, in a buffer of at least 16
   bytes. Pool status M_MEIDStat: 0 free, 1 taken, 2 produced, 9 found in use already.
   MEIDs enter the database in upper case (an MEID buffer the operations complete is
   upper-cased too) and are found in any letter case where older rows keep lower case. */

/* Takes the lowest free MEID of product Project and marks it taken, only while it is still
   free: two stations asking at once never receive the same MEID. Returns 0 with the
   fifteen characters in MEID, in upper case (a row that is no MEID is passed over and
   named once in a box; an MEID the pool holds in two letter cases is handed out through
   one row only, its other free rows marked 9); 1 when the pool has no free MEID (MEID not
   written); -1 when fetching it failed; 84 when the lookup failed; 85 when releasing the lookup or marking
   it failed (also when other stations took every free MEID found, try after try); 94. */
SQLLIB_API int SQLGetMEID(char* MEID, const char* Project);

/* Checks the production records of product project: writes the check digit into MEID's
   fifteenth place and a terminator after it, and trims ReadSN of blanks in place only when
   it has blanks to lose (a constant without them is never written). An MEID is one
   handset's on the whole line: one recorded for another product, reserved for another
   serial number or for another product, or held not free by another product's pool
   counts as recorded with another serial number (-1).
   Returns 0 (neither recorded), 1 (recorded already, together), -1 (the MEID is recorded
   with another serial number), -2 (the serial number with another MEID), 86 (the first
   fourteen characters of MEID are not hexadecimal digits; nothing shown), 87 (a lookup
   failed), 94, 95 (fetching a found record failed). */
SQLLIB_API int SQLCheckDuplicate(char* MEID, char* ReadSN, const char* project);

/* Marks MEID produced (status 2, M_ProductDate now), whatever its status; writes its check
   digit and a terminator into MEID. Returns 0, 85 or 94. */
SQLLIB_API int SQLSubmitMEID(char* MEID, const char* Project);

/* Returns MEID (fourteen or fifteen characters, not changed) to the pool and deletes its
   production records and its reservation for a handset. Returns 0, 85 (status reset
   failed), 92 (deleting the production records or the reservation failed; the MEID is
   free already) or 94. */
SQLLIB_API int SQLReworkMEID(const char* MEID, const char* project);

/* Allocates the block StartMEID..EndMEID (same first eight characters) to product Project
   (at most 31 characters) and work order WO (at most 10): one free pool row per serial and
   one BlockInfo record. The fifteenth character of each end becomes its check digit (each
   buffer's sixteenth byte must be zero). Returns 0; -1 when the block overlaps the pool;
   86 when an end is not a valid MEID; 87 when a lookup failed; 89 when the ends differ in
   their first eight characters; 90 when an insert failed (the rows below the failing MEID
   stay in the pool, and there is no block record; also for a product name or work order
   too long to be stored, before anything is written); 94; 95. */
SQLLIB_API int SQLAllocateMEID(char* StartMEID, char* EndMEID, const char* Project, const char* WO);

/* Record queries. Each selects the rows of one table that match Condition, stores their
   number in *numRecs and, when there are any, copies record RecordIndex (from 1, in the
   order of the result) into the caller's record; with none the record is left as it was.
   Condition is the calling program's own SQL, appended to the query unchanged by design
   (empty, or a clause such as a WHERE clause with an ORDER BY): a program must never build
   it from outside input. Each call runs the query anew. Returns 0, -1 on a database
   failure (a RecordIndex outside 1..*numRecs among them; *numRecs is set by then), 94.
   A text field of width N holds at most N-1 characters; a longer value is cut.
   datetime values arrive as YYYY-MM-DD HH:MM:SS on PostgreSQL and SQL Server; on SQLite,
   which keeps them as the text written, a value in that form or another form SQLite reads
   as a date (such as YYYY-MM-DDTHH:MM:SS.SSS) arrives so, any other text as written.
   The records and the exported storage are declared in sqllib_records.h. */
SQLLIB_API int SQL_GetWorkOrdersFromSQL(const char* Condition, WorkOrderRecord* workorder, int RecordIndex,
                                        int* numRecs);
SQLLIB_API int SQL_GetProjectFromSQL(const char* Project, const char* Condition, ProjectRecord* ProjectData,
                                     int RecordIndex, int* numRecs);
SQLLIB_API int SQL_GetMEIDBlockFromSQL(const char* Project, const char* Condition, MEIDBlockRecord* MEIDBlock,
                                       int RecordIndex, int* numRecs);
SQLLIB_API int SQL_GetMEIDBlockInfoFromSQL(const char* Condition, MEIDBlockInfoRecord* MEIDBlockInfo, int RecordIndex,
                                           int* numRecs);

#ifdef __cplusplus
}
#endif

#endif
