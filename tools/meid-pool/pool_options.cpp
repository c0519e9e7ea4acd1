// Parsing the pool tool's command line, and its help.
#include "pool_options.h"

#include "product_name.h"

#include <set>

namespace {

// Turns the argument list into a PoolCommandLine and supplies the help and version texts, printing
// nothing and connecting to nothing. Options are checked in two passes: parsing accepts an option
// that any command takes, and UnknownOption then holds the parsed line against its own command.
// Both passes read the same two tables, so an option missing from them fails at parsing. The
// command word and the number of arguments are not judged while parsing; IsPoolCommand answers for
// the word.
const std::set<std::string> kDatabaseOptions = {"--server", "--database", "--user", "--password-file"};

// A key here makes IsPoolCommand accept the command, and its set makes the options parse. The help
// is not derived from this table: a new command also needs a branch in PoolHelp, or it gets the
// general text.
const std::map<std::string, std::set<std::string>> kCommandOptions = {
    {"allocate", {"--product", "--wo"}},
    {"show", {"--product"}},
    {"produce", {"--product"}},
    {"rework", {"--product", "--handset-erased", "--reason"}},
    {"withdraw", {"--product", "--wo"}},
    {"list", {"--product", "--wo", "--status", "--sn", "--limit"}},
    {"workorder", {"--product", "--wo", "--model", "--count"}},
};

// Looks through the options of all commands, because the command may not have been read yet. In
// "--wo W1 show" the option comes first and passes here; UnknownOption later returns "--wo", which
// show does not take.
bool IsKnownOption(const std::string& name)
{
    if (kDatabaseOptions.count(name) != 0) return true;
    for (const auto& [command, options] : kCommandOptions) {
        if (options.count(name) != 0) return true;
    }
    return false;
}

// Written by hand beside kDatabaseOptions, so a change to either needs the other. The default
// named here repeats the initial value of PoolDatabase::server.
const char kDatabaseHelp[] =
    "Database options (every command):\n"
    "  --server NAME          sqlite:<file> (relative to the tool's folder), postgresql:<host>[:<port>],\n"
    "                         odbc:<data source>, or a SQL Server host (host, host\\instance, host,port);\n"
    "                         default sqlite:line.db\n"
    "  --database NAME        the database (PostgreSQL, SQL Server)\n"
    "  --user NAME            its login\n"
    "  --password-file FILE   the login's password, the first line of FILE; without it the\n"
    "                         environment variable MEID_DB_PASSWORD, or none\n";

} // namespace

std::optional<PoolCommandLine> ParsePoolCommandLine(const std::vector<std::string>& args, std::string& error)
{
    PoolCommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Parsing goes on after a help or version flag, so a bad option further along still fails
        // the whole line.
        if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--version") {
            // The longer-than-two test leaves a bare "--" to the branches below, where it counts
            // as a command or argument, as does a single-dash word other than "-h".
            line.version = true;
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            std::size_t equals = arg.find('=');
            // Without an equals sign, find gives npos and substr takes the whole argument as the
            // name.
            std::string name = arg.substr(0, equals);
            if (!IsKnownOption(name)) {
                error = "unknown option " + name;
                return std::nullopt;
            }
            if (equals != std::string::npos) {
                // Only the first equals sign splits: "--reason=a=b" stores "a=b", and "--wo="
                // stores an empty value. A repeated option overwrites the earlier value.
                line.options[name] = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // Advancing i keeps the loop from reading the value again as an argument. The next
                // word is taken whatever it looks like: "--wo --help" stores "--help" as the work
                // order and does not ask for help.
                line.options[name] = args[++i];
            } else {
                error = "option " + name + " needs a value";
                return std::nullopt;
            }
            // The station's own rule, before anything is connected to or made.
            if (const std::string problem = name == "--product" ? ProductNameProblem(line.options[name]) : "";
                !problem.empty()) {
                // Each --product is checked as it is read, so a bad name fails the line even when
                // a later --product would have replaced it.
                error = "the product name \"" + line.options[name] + "\" " + problem;
                return std::nullopt;
            }
        } else if (line.command.empty()) {
            // The first word that is no option becomes the command, known or not, and later ones
            // keep their order: "workorder add --wo W1" gives command "workorder" and arguments
            // {"add"}.
            line.command = arg;
        } else {
            line.arguments.push_back(arg);
        }
    }
    return line;
}

bool IsPoolCommand(const std::string& command)
{
    return kCommandOptions.count(command) != 0;
}

// The options lie in a sorted map, so "first" means by name, not as typed: for "list --reason R
// --count 5" the result is "--count".
std::string UnknownOption(const PoolCommandLine& line)
{
    auto known = kCommandOptions.find(line.command);
    for (const auto& [name, value] : line.options) {
        if (kDatabaseOptions.count(name) != 0) continue;
        // The end test must come before known->second is read. With an unknown or empty command,
        // any option outside the database ones is returned.
        if (known == kCommandOptions.end() || known->second.count(name) == 0) return name;
    }
    return {};
}

std::string PoolHelp(const std::string& command)
{
    // The first text is wrapped in std::string because + cannot join two character arrays.
    if (command == "allocate")
        return std::string("usage: meid-pool allocate --product P --wo WO START END\n"
                           "Allocates the MEIDs START to END (fourteen hexadecimal digits, or fifteen with the\n"
                           "check digit; the same first eight) to product P and work order WO (at most 10\n"
                           "characters): one free pool row each and one block record, after making the product's\n"
                           "tables where they are missing. Large blocks show their progress, as a bar on a\n"
                           "terminal. A block holding an MEID of any product's pool is refused. Interrupted\n"
                           "(Ctrl-C), the allocation ends after its step with the block recorded as far as it\n"
                           "came; the same command again completes it, meid-pool withdraw takes it back.\n\n") +
               kDatabaseHelp;
    if (command == "show")
        return std::string("usage: meid-pool show --product P\n"
                           "Shows the pool of product P by status (free, taken, produced, in use already) and\n"
                           "its blocks.\n\n") +
               kDatabaseHelp;
    if (command == "produce")
        return std::string("usage: meid-pool produce --product P MEID\n"
                           "Marks MEID of the pool of product P produced.\n\n") +
               kDatabaseHelp;
    if (command == "rework")
        return std::string("usage: meid-pool rework --product P [--handset-erased SERIAL] [--reason TEXT] MEID\n"
                           "Returns MEID to the pool of product P (free) and deletes its production records and\n"
                           "its reservation for a handset, after a row in the rework log (who, when, why). An\n"
                           "MEID that a handset may hold (produced, in use already, or recorded) is returned only\n"
                           "with --handset-erased, naming the serial number of the handset that no longer holds\n"
                           "it; a free MEID is not returned again (exit status 1). A scanned MEID, which is in no\n"
                           "pool, is reworked with --handset-erased alone.\n\n") +
               kDatabaseHelp;
    if (command == "withdraw")
        return std::string("usage: meid-pool withdraw --product P --wo WO START\n"
                           "Takes back the block of product P and work order WO that begins at START, as far as\n"
                           "its record goes: its MEIDs leave the pool and its block record goes, when none of\n"
                           "them is taken or produced.\n\n") +
               kDatabaseHelp;
    if (command == "list")
        return std::string("usage: meid-pool list workorders|production|pool|blocks [options]\n"
                           "Lists records under column headings, at most --limit of them (default 20; the\n"
                           "database returns no more), then their number. Work orders, production records and\n"
                           "blocks come newest first, pool rows by MEID.\n"
                           "  workorders   [--wo WO]\n"
                           "  production   --product P [--sn SERIAL]\n"
                           "  pool         --product P [--status N] [--wo WO]\n"
                           "  blocks       [--product P] [--wo WO]\n\n") +
               kDatabaseHelp;
    if (command == "workorder")
        return std::string("usage: meid-pool workorder add --wo WO --product P [--model M] [--count N]\n"
                           "Adds the work order WO (at most 10 characters) of product P (at most 20) to the\n"
                           "work orders, with the handset model M (at most 20) and N handsets to make, dated\n"
                           "now, after making the product's tables where they are missing. A work order that\n"
                           "exists already is refused.\n\n") +
               kDatabaseHelp;
    // Reached for an empty command and for any word without a branch above.
    return std::string("usage: meid-pool COMMAND [options] [arguments]\n"
                       "The MEID pool of the production database, for the programs of the line.\n\n"
                       "Commands:\n"
                       "  allocate   allocate a block of MEIDs to a product and work order\n"
                       "  show       a product's pool by status, and its blocks\n"
                       "  produce    mark one MEID produced\n"
                       "  rework     return one MEID to the pool for rework\n"
                       "  withdraw   take back an allocated block none of whose MEIDs is in use\n"
                       "  list       list work orders, production records, pool rows or blocks\n"
                       "  workorder  add a work order\n\n"
                       "meid-pool COMMAND --help tells more; meid-pool --version its version. Exit status 0\n"
                       "on success, 1 on failure, 2 on a wrong command line. On an English terminal the\n"
                       "database library's boxes (Chinese) follow the tool's own lines.\n\n") +
           kDatabaseHelp;
}

std::string PoolVersion()
{
    // The literals are joined at compile time, so MEID_VERSION has to expand to a quoted string.
    return "meid-pool " MEID_VERSION "\n";
}
