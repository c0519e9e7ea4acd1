// The monitor's way to the production database: the SQL library's connection (the same
// ServerName forms as the station's) and its ODBC statements, for SELECTs only. Each query
// is an operation of the library: the library keeps the login in its guarded memory and
// opens a lost connection again with it, and refuses a SQLite file deleted or replaced
// since it was opened.
#pragma once

#include "line_queries.h"

#include <string>

struct MonitorLogin {
    std::string server;
    std::string database;
    std::string user;
    std::string password;
};

// Connects; empty, or why not (with the remedy). An SQLite file that is not there is
// refused: the monitor never makes a database. The caller need not keep the password.
std::string ConnectMonitor(const MonitorLogin& login);

// The dialect of the open connection, by the database's own name.
Dialect MonitorDialect();

// Runs a query on the open connection (see QueryRunner); a lost connection is opened
// again first.
bool RunMonitorQuery(const std::string& query, int columns, ResultRows& rows, std::string& why);

// Closes the connection, when one is open.
void DisconnectMonitor();
