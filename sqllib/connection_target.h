// Where a connection goes, from the text of ServerName, and the ODBC connection string
// that reaches it. Pure functions over text.
//   sqlite:<file>                 an SQLite database file (relative to the program's folder)
//   postgresql:<host>[:<port>]    a PostgreSQL server
//   odbc:<name>                   a data source of the ODBC configuration
//   anything else                 a SQL Server: host, host\instance or host,port
// Every value in the connection string is braced, so that no value can add attributes,
// where the driver reads braces; RefusedSetting checks every value before any of them
// reaches a connection string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class DatabaseKind { kSqlite, kPostgresql, kDataSource, kSqlServer };

struct ConnectTarget {
    DatabaseKind kind = DatabaseKind::kSqlServer;
    std::string place;    // the file, host, data source or server as given
    std::string port;     // as given after the host (PostgreSQL, SQL Server's host,port)
    bool hasPort = false; // a port was given: it must be one (RefusedSetting)
};

ConnectTarget ParseServerName(std::string_view serverName);

// What the target is, for messages: "SQLite", "PostgreSQL", "SQL Server".
const char* DatabaseKindName(DatabaseKind kind);

// An ODBC attribute value in braces, a closing brace doubled.
std::string BracedValue(std::string_view value);

// The installed driver that serves kind, preferring the one its database is best served
// by; empty when none is installed (and for data sources, which name their own).
std::string ChooseDriver(DatabaseKind kind, const std::vector<std::string>& installed);

struct Login {
    std::string database;
    std::string user;
    std::string password;
};

// The SQLite file of a kSqlite target: a relative one is taken from programFolder.
std::string SqliteFilePath(const ConnectTarget& target, const std::string& programFolder);

// The connection string for target through driver (for a data source, the driver the
// ODBC configuration names for it, or empty). A relative SQLite file is taken from
// programFolder; loginTimeoutSeconds bounds the wait for a PostgreSQL server.
std::string OdbcConnectionString(const ConnectTarget& target, const std::string& driver, const Login& login,
                                 const std::string& programFolder, int loginTimeoutSeconds);

// The one check of the settings before a connection string is made of them: empty when
// every value may go into it, else why not, naming the setting. A port is digits only, 1
// to 65535, in every form. The SQLite driver knows no braces, and psqlODBC reads them
// only around the password: their other values go bare, and one holding ';', '{' or '}'
// could end its value and begin another attribute (psqlODBC's Debug=1, for one, would log
// the password in the clear); so could a control character.
std::string RefusedSetting(const ConnectTarget& target, const Login& login);

// The library's own connection text: prefix + "%s;Initial Catalog=%s;User ID=%s;Password=%s".
// False when it would be longer than its limits (299 characters in all, 255 after the
// prefix).
bool FormatLinkString(const Login& login, const std::string& serverName, std::string& linkString);
