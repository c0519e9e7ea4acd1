// The command line of the pool tool: the database options, the subcommand and its
// options and arguments, and the help texts. Pure functions over the arguments.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

struct PoolCommandLine {
    std::string command;                        // empty: none given
    std::map<std::string, std::string> options; // "--product" -> "P1"
    std::vector<std::string> arguments;
    bool help = false;
    bool version = false;
};

// The parsed line, or the reason it cannot be parsed (error: "unknown option --foo", "option
// --product needs a value"). Every option takes a value ("--name value" or "--name=value"),
// apart from --help, -h and --version.
std::optional<PoolCommandLine> ParsePoolCommandLine(const std::vector<std::string>& args, std::string& error);

// The help of command (empty: the tool's own), and whether the tool knows the command.
std::string PoolHelp(const std::string& command);
// The text of --version, ending with a line end.
std::string PoolVersion();
bool IsPoolCommand(const std::string& command);

// The options command takes (with the database options every command takes); the first
// one given that it does not take, or empty.
std::string UnknownOption(const PoolCommandLine& line);
