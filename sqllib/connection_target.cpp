// ServerName forms, driver choice and the ODBC and library connection strings.
#include "connection_target.h"

#include <algorithm>
#include <cctype>

namespace {

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Contains(const std::string& text, std::string_view part)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(part) != std::string::npos;
}

// The first installed driver whose name holds one of the parts, trying the parts in order.
std::string FirstHolding(const std::vector<std::string>& installed, std::initializer_list<std::string_view> parts)
{
    for (std::string_view part : parts)
        for (const auto& name : installed)
            if (Contains(name, part)) return name;
    return {};
}

// A TCP port: decimal digits only, 1 to 65535.
bool IsPort(std::string_view text)
{
    if (!AllDigits(text) || text.size() > 5) return false;
    const long value = std::stol(std::string(text));
    return value >= 1 && value <= 65535;
}

bool IsFreeTds(const std::string& driver)
{
    return Contains(driver, "freetds") || Contains(driver, "tds");
}

} // namespace

ConnectTarget ParseServerName(std::string_view serverName)
{
    ConnectTarget target;
    if (StartsWith(serverName, "sqlite:")) {
        target.kind = DatabaseKind::kSqlite;
        target.place = serverName.substr(7);
    } else if (StartsWith(serverName, "postgresql:")) {
        target.kind = DatabaseKind::kPostgresql;
        std::string_view rest = serverName.substr(11);
        std::size_t close = StartsWith(rest, "[") ? rest.find(']') : std::string_view::npos;
        if (close != std::string_view::npos) {
            // [IPv6 address] with an optional :port; whatever follows the bracket is the
            // port, so that anything but ":digits" is refused as one.
            target.place = rest.substr(1, close - 1);
            std::string_view after = rest.substr(close + 1);
            target.hasPort = !after.empty();
            target.port = StartsWith(after, ":") ? after.substr(1) : after;
            return target;
        }
        // host:port; an address of several colons without brackets is an IPv6 address.
        std::size_t colon = rest.rfind(':');
        if (colon != std::string_view::npos && rest.find(':') == colon) {
            target.place = rest.substr(0, colon);
            target.port = rest.substr(colon + 1);
            target.hasPort = true;
        } else {
            target.place = rest;
        }
    } else if (StartsWith(serverName, "odbc:")) {
        target.kind = DatabaseKind::kDataSource;
        target.place = serverName.substr(5);
    } else {
        target.place = serverName;
        if (std::size_t comma = serverName.find(','); comma != std::string_view::npos) {
            target.port = serverName.substr(comma + 1);
            target.hasPort = true;
        }
    }
    return target;
}

const char* DatabaseKindName(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::kSqlite: return "SQLite";
    case DatabaseKind::kPostgresql: return "PostgreSQL";
    case DatabaseKind::kDataSource: return "ODBC data source";
    case DatabaseKind::kSqlServer: break;
    }
    return "SQL Server";
}

std::string BracedValue(std::string_view value)
{
    std::string braced = "{";
    for (char c : value) {
        braced += c;
        if (c == '}') braced += '}';
    }
    braced += '}';
    return braced;
}

std::string ChooseDriver(DatabaseKind kind, const std::vector<std::string>& installed)
{
    switch (kind) {
    case DatabaseKind::kSqlite: return FirstHolding(installed, {"sqlite3"});
    // The texts cross the library as 8-bit text, which the ANSI driver passes unchanged.
    case DatabaseKind::kPostgresql: return FirstHolding(installed, {"postgresql ansi", "postgresql", "psqlodbc"});
    case DatabaseKind::kDataSource: return {};
    case DatabaseKind::kSqlServer: break;
    }
    return FirstHolding(installed, {"sql server", "freetds", "tds"});
}

std::string SqliteFilePath(const ConnectTarget& target, const std::string& programFolder)
{
    return !target.place.empty() && target.place.front() != '/' ? programFolder + "/" + target.place : target.place;
}

std::string OdbcConnectionString(const ConnectTarget& target, const std::string& driver, const Login& login,
                                 const std::string& programFolder, int loginTimeoutSeconds)
{
    auto attribute = [](const char* key, std::string_view value) {
        return std::string(key) + "=" + BracedValue(value) + ";";
    };
    auto bare = [](const char* key, std::string_view value) {
        return std::string(key) + "=" + std::string(value) + ";";
    };
    // libpq's options: the login's time-out, and string literals read as the standard says
    // whatever the server's default (an old one reads a backslash in them as an escape,
    // which would let a text end the literals the library writes).
    const std::string pqopt =
        "connect_timeout=" + std::to_string(loginTimeoutSeconds) + " options='-c standard_conforming_strings=on'";
    switch (target.kind) {
    case DatabaseKind::kSqlite: {
        const std::string file = SqliteFilePath(target, programFolder);
        // Several stations may share the file: writers wait for each other up to the busy
        // timeout, and the write-ahead log lets readers work beside the one writer. Each
        // commit reaches the disk before it returns, as on a database server: the driver's
        // own setting would let a power cut take back the last MEIDs given to handsets.
        return attribute("DRIVER", driver) + bare("Database", file) + "Timeout=10000;JournalMode=WAL;SyncPragma=FULL;";
    }
    case DatabaseKind::kPostgresql: {
        std::string text = attribute("DRIVER", driver) + bare("Server", target.place);
        if (!target.port.empty()) text += bare("Port", target.port);
        return text + bare("Database", login.database) + bare("UID", login.user) + attribute("PWD", login.password) +
               attribute("pqopt", pqopt);
    }
    case DatabaseKind::kDataSource: {
        // The name goes bare, as every driver reads it (RefusedSetting keeps it to a plain
        // name); the login follows the form of the data source's driver.
        std::string text = bare("DSN", target.place);
        if (Contains(driver, "sqlite")) return text + "Timeout=10000;JournalMode=WAL;SyncPragma=FULL;";
        if (Contains(driver, "postgres") || Contains(driver, "psql")) {
            if (!login.user.empty()) text += bare("UID", login.user);
            if (!login.password.empty()) text += attribute("PWD", login.password);
            return text + attribute("pqopt", pqopt);
        }
        return text + attribute("UID", login.user) + attribute("PWD", login.password);
    }
    case DatabaseKind::kSqlServer: break;
    }
    std::string text = attribute("DRIVER", driver);
    std::size_t comma = target.place.find(',');
    if (IsFreeTds(driver) && comma != std::string::npos) {
        // FreeTDS takes the port of host,port as an attribute of its own.
        text += attribute("Server", target.place.substr(0, comma)) + attribute("Port", target.place.substr(comma + 1));
    } else {
        text += attribute("Server", target.place);
    }
    // FreeTDS guessing the protocol version retries the login in an older form without
    // its timeout, and waits for ever on a server that never answers. 7.2 is spoken by
    // SQL Server 2005 and every later one.
    if (IsFreeTds(driver)) text += attribute("TDS_Version", "7.2");
    return text + attribute("Database", login.database) + attribute("UID", login.user) +
           attribute("PWD", login.password);
}

std::string RefusedSetting(const ConnectTarget& target, const Login& login)
{
    const char* kind = DatabaseKindName(target.kind);
    if (target.hasPort && !IsPort(target.port))
        return "The port of the ServerName setting must be a number from 1 to 65535 for " + std::string(kind) +
               ", not \"" + target.port + "\"";
    auto unsafe = [](std::string_view value) {
        return value.find_first_of(";{}") != std::string_view::npos ||
               std::any_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    };
    auto refused = [&](const char* setting) {
        return "The " + std::string(setting) + " setting may not hold ';', '{', '}' or control characters for " +
               std::string(kind);
    };
    switch (target.kind) {
    case DatabaseKind::kSqlite:
        if (unsafe(target.place)) return refused("ServerName");
        break;
    case DatabaseKind::kPostgresql:
        if (unsafe(target.place)) return refused("ServerName");
        if (unsafe(login.database)) return refused("DataBase");
        if (unsafe(login.user)) return refused("UserID");
        break;
    case DatabaseKind::kDataSource:
        // The data source's name is looked up in the ODBC configuration as it stands: a
        // name that is also a section heading or an attribute could name something else.
        if (unsafe(target.place) || target.place.find_first_of("[]=") != std::string::npos ||
            target.place.front() == ' ' || target.place.back() == ' ')
            return "The data source name of the ServerName setting may not hold ';', '{', '}', '[', ']', '=', "
                   "control characters or blanks at its ends";
        if (unsafe(login.user)) return refused("UserID");
        break;
    case DatabaseKind::kSqlServer:
        if (std::any_of(target.place.begin(), target.place.end(), [](unsigned char c) { return c < 0x20; }))
            return refused("ServerName");
        break;
    }
    return {};
}

bool FormatLinkString(const Login& login, const std::string& serverName, std::string& linkString)
{
    static constexpr std::string_view kPrefix = "Provider=SQLOLEDB.1;Data Source=";
    std::string rest =
        serverName + ";Initial Catalog=" + login.database + ";User ID=" + login.user + ";Password=" + login.password;
    if (rest.size() > 255 || kPrefix.size() + rest.size() > 299) return false;
    linkString = std::string(kPrefix) + rest;
    return true;
}
