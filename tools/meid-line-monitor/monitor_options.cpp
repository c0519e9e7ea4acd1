// The line monitor's command line; see monitor_options.h.
#include "monitor_options.h"

#include <charconv>

namespace {

// Takes the whole text as a decimal number from 0 to 65535. An empty text, "80x", "+80" or a
// number too large for int is refused, and port then keeps its old value.
bool Port(const std::string& text, int& port)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > 65535)
        return false;
    port = value;
    return true;
}

} // namespace

// Both outputs change only on success: Port writes port after its own checks, and host is set
// last. An empty host, as in ":8440", is refused.
bool ParseListen(const std::string& text, std::string& host, int& port)
{
    std::string h;
    std::string p;
    if (!text.empty() && text.front() == '[') {
        // The bracket form keeps the colons of an IPv6 address apart from the one before the port.
        // In "[::1]:8440" the bracket closes at index 4, so the host is the three characters from
        // index 1, "::1", and the port text starts at index 6.
        const std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
        h = text.substr(1, close - 1);
        p = text.substr(close + 2);
    } else {
        const std::size_t colon = text.rfind(':');
        // Without brackets exactly one colon may appear, since in "::1:8440" nothing tells where
        // the address ends.
        if (colon == std::string::npos || text.find(':') != colon) return false;
        h = text.substr(0, colon);
        p = text.substr(colon + 1);
    }
    if (h.empty() || !Port(p, port)) return false;
    host = h;
    return true;
}

bool IsLoopback(const std::string& host)
{
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// Goes through the arguments once, from left to right; a repeated option keeps its last value.
// --help and --version only set a flag and the loop goes on, so a wrong argument beside them still
// makes the whole line fail.
std::optional<MonitorOptions> ParseMonitorOptions(const std::vector<std::string>& args, std::string& error)
{
    MonitorOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--version") {
            options.version = true;
            continue;
        }
        std::optional<std::string> value;
        // The split is at the first equals sign, so "--server=a=b" gives the value "a=b". The
        // value must be copied before the name is cut short. As --help was compared before the
        // split, "--help=1" ends up as an unknown option.
        if (const std::size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        // The plain text options share one path through this pointer; it stays null for --listen
        // and --refresh, whose values need parsing.
        std::string* into = name == "--server"          ? &options.server
                            : name == "--database"      ? &options.database
                            : name == "--user"          ? &options.user
                            : name == "--password-file" ? &options.passwordFile
                                                        : nullptr;
        const bool known = into != nullptr || name == "--listen" || name == "--refresh";
        // Checked before a value is looked for, so a misspelt last option is reported as unknown
        // and not as lacking a value.
        if (!known) {
            error = name.rfind("-", 0) == 0 ? "unknown option " + name : "no argument " + name + " is taken";
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                error = "option " + name + " needs a value";
                return std::nullopt;
            }
            // Moves the index on, so the loop does not read the value as an option. The next
            // argument is taken whatever it looks like, even with a leading dash.
            value = args[++i];
        }
        if (into != nullptr) {
            *into = *value;
        } else if (name == "--listen") {
            if (!ParseListen(*value, options.host, options.port)) {
                error = "--listen takes HOST:PORT (such as 127.0.0.1:8440), not " + *value;
                return std::nullopt;
            }
        } else {
            int seconds = 0;
            const auto [end, failed] = std::from_chars(value->data(), value->data() + value->size(), seconds);
            // The number must fill the whole value: "30s" stops at the "s" and is refused, as are
            // 0 and 3601.
            if (value->empty() || failed != std::errc() || end != value->data() + value->size() || seconds < 1 ||
                seconds > 3600) {
                error = "--refresh takes seconds from 1 to 3600, not " + *value;
                return std::nullopt;
            }
            options.refreshSeconds = seconds;
        }
    }
    // The default is not empty, so this is reached only when the command line gives an empty name,
    // as "--server=" does.
    if (options.server.empty()) {
        error = "option --server needs a value";
        return std::nullopt;
    }
    return options;
}

std::string MonitorHelp()
{
    // The defaults named in this text are written by hand and must be kept in step with the
    // initial values in MonitorOptions.
    return "Usage: meid-line-monitor [--server NAME] [--database NAME] [--user NAME] [--password-file FILE]\n"
           "                         [--listen HOST:PORT] [--refresh SECONDS]\n"
           "Serves a web page of the whole line from the production database: each product's MEID pool\n"
           "and the days it lasts, first-pass yield and yield per station today, over the last 7 days and\n"
           "by hour, failures by error number and step, the measured currents of the last cycles against\n"
           "their limits, the last 50 cycles, and the stations that finished no cycle for 10 minutes.\n"
           "It only reads: give it a login that may only read (see the README).\n"
           "\n"
           "  --server NAME         the station's ServerName (default sqlite:line.db, beside the program):\n"
           "                        sqlite:FILE, postgresql:HOST[:PORT], odbc:DATA-SOURCE, or a SQL Server\n"
           "  --database NAME       the database of the login\n"
           "  --user NAME           the login\n"
           "  --password-file FILE  the file whose first line is the password (else MEID_DB_PASSWORD)\n"
           "  --listen HOST:PORT    where to serve the page (default 127.0.0.1:8440, loopback only);\n"
           "                        [::1]:8440 for IPv6, 0.0.0.0:8440 for every network, port 0 for\n"
           "                        any free one (the address served is printed)\n"
           "  --refresh SECONDS     how often the page reloads itself (default 30)\n"
           "  --help, --version\n"
           "\n"
           "Exit status: 0 when stopped (Ctrl-C, SIGTERM), 1 when the database or the address cannot be\n"
           "used, 2 for a wrong command line.\n";
}

std::string MonitorVersion()
{
    return std::string("meid-line-monitor ") + MEID_VERSION + "\n";
}
