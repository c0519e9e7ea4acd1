// The command line of the line monitor: the database options of the pool tool and the
// address to listen on, and the help and version texts. Pure functions over the arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct MonitorOptions {
    std::string server = "sqlite:line.db";
    std::string database;
    std::string user;
    std::string passwordFile; // empty: MEID_DB_PASSWORD, or none
    std::string host = "127.0.0.1";
    int port = 8440;
    int refreshSeconds = 30;
    bool help = false;
    bool version = false;
};

// The options, or why the line is wrong (error: "unknown option --foo", "option --server
// needs a value", "--listen takes HOST:PORT"). Every option takes a value ("--name value" or
// "--name=value"), apart from --help, -h and --version.
std::optional<MonitorOptions> ParseMonitorOptions(const std::vector<std::string>& args, std::string& error);

// host and port of "HOST:PORT" ("[::1]:8440" for an IPv6 address; port 0 for any free one);
// false when it is none.
bool ParseListen(const std::string& text, std::string& host, int& port);

// Whether host is a loopback address (127.0.0.0/8, ::1 or localhost).
bool IsLoopback(const std::string& host);

std::string MonitorHelp();
std::string MonitorVersion(); // ends with a line end
