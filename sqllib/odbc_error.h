// The database layer's description of its last error: the diagnostic records of the
// handle whose call failed, or the library's own words when a call left none. Kept once
// per process and shown in the library's "Database Error" box.
#pragma once

#include "odbc_functions.h"

#include <string>
#include <vector>

const std::string& LastDatabaseError();

// Replaces the description (an empty text when the layer itself is missing).
void SetLastDatabaseError(std::string text);

// Takes the description from the diagnostic records of handle after its call named call
// failed with result.
void RecordOdbcError(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN result, const char* call);

// Whether a diagnostic record since the last ForgetConnectionLoss said that the connection
// to the database is gone (a connection exception, class 08, or the server shutting down,
// 57P01 to 57P03): the driver refuses every later statement on it.
bool ConnectionLost();
void ForgetConnectionLoss();

// Removes the connection string's own text from the description, so that it can be
// shown: the whole string, and each of its password attributes as it stands there
// (PWD={...}), each as "***". The bare password is never looked for: a short one is found inside the
// driver's own words ("***thentication failed" for "au"), garbling the message and
// telling which letters the password holds.
void ScrubLastDatabaseError(const std::string& connectionString);

// The password attributes of an ODBC connection string (key PWD or Password, any case),
// each as its text stands in the string, "PWD={secret}".
std::vector<std::string> PasswordAttributes(const std::string& connectionString);
