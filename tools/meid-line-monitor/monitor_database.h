// The monitor's way to the production database: the SQL library's connection (the same
// ServerName forms as the station's) and its ODBC statements, for SELECTs only.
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
// refused: the monitor never makes a database.
std::string ConnectMonitor(const MonitorLogin& login);

// The dialect of the open connection, by the database's own name.
Dialect MonitorDialect();

// Runs a query on the open connection (see QueryRunner); a connection the driver knows to
// be gone is opened again before the next query.
bool RunMonitorQuery(const MonitorLogin& login, const std::string& query, int columns, ResultRows& rows,
                     std::string& why);

// Closes the connection, when one is open.
void DisconnectMonitor();
