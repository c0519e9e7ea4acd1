// The library's process-wide state: the connection (hdbc), the statement an operation
// holds open (hdstmt), the result of the last status call (resCode) and the connection
// text (linkstr); error reporting (ShowError) and the trimming routine of the pool
// operations. No lock: one caller thread at a time. Free of ODBC declarations, so that
// the exported operations (whose SQLConnect shares its name with an ODBC call) can use it.
#pragma once

#include "sql_dialect.h"

#include <memory>
#include <optional>
#include <string>

// Greater than 0 while connected; keeps its old number after a disconnect.
extern int hdbc;
// The number of the statement an operation holds open; 0 when none is.
extern int hdstmt;
// The result of the last database call that returns a status; 0 for success.
extern int resCode;
// The connection text, at most 299 characters; never shown, and left out of core dumps.
extern char (&linkstr)[300];

// Shows "Database Error" with the database layer's description of its last error and
// releases the statement held in hdstmt. Returns -1.
int ShowError();

// Removes blanks at both ends of text, in place; an empty or all-blank text becomes one
// blank, and at most 99 characters are kept. text must have room for two bytes.
void stringTrim(char* text);

// The dialect of the open connection (also one lost and not yet opened again); none
// without a connection.
std::optional<Dialect> OpenConnectionDialect();

// The operations behind the exports; each returns the library's code.
int ConnectDatabase(const char* serverName, const char* database, const char* userId, const char* password);
int DisconnectDatabase();
int RunStatement(const char* statement);
int RunStatementWithValues(const char* statement, int count, const char* const* values);
int CreateTables(const char* project);

// An operation begins: when a statement found the open connection lost (the server went
// away or restarted), or, after a pause of the program, a statement that changes nothing
// finds it lost, it is opened again with its login, so that the station works again
// once the database is back without connecting anew. When that fails, the operation's
// statements fail with "The database cannot be reached" and the next operation tries again.
// Called only between operations: no statement or transaction is open on the connection.
void ReconnectIfLost();

// An operation begins: when the open connection's SQLite file was deleted, replaced or
// made read-only, the operation's statements fail with a box that names the file and
// says why, before the driver can write into a file nobody reads or into a read-only
// mapping. Checked again at every operation, so the next one works once the file can be
// written again.
void CheckDatabaseFile();

// How long a connection attempt waits for the server, in seconds.
void SetLoginTimeout(int seconds);

// The tables' base names and column lists of SQL_CreateTable, in creation order, rebuilt
// for the open connection's dialect by IntialTableStru.
extern char tablename[5][20];
extern char TableStruct[5][2056];
void IntialTableStru();
