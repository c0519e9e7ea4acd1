// The monitor's database connection and queries; see monitor_database.h.
#include "monitor_database.h"

#include "connection_target.h"
#include "database_session.h"
#include "library_state.h"
#include "odbc_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace {

// The folder of the running program, where the SQL library takes a relative SQLite file from.
std::string ProgramFolder()
{
    // The buffer starts as zeros and the read leaves one byte spare; readlink writes no terminator
    // itself, so its returned length decides how much of the path is used.
    char path[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // When the link cannot be read, "./x" stands in for the program's path, so the cut at the last
    // slash leaves "." as the folder. Normally /opt/line/monitor gives /opt/line.
    std::string folder = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "./x";
    return folder.substr(0, folder.rfind('/'));
}

// The library's message on one line of the page.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

} // namespace

std::string ConnectMonitor(const MonitorLogin& login)
{
    const ConnectTarget target = ParseServerName(login.server);
    if (target.kind == DatabaseKind::kSqlite) {
        const std::string file = SqliteFilePath(target, ProgramFolder());
        struct stat info {};
        // This test runs before ConnectDatabase, so a mistyped path ends here with its remedy.
        // S_ISREG also turns away a folder or a device that exists under that name.
        if (target.place.empty() || stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return "there is no SQLite database file " + file +
                   " (the monitor makes none: give --server sqlite: and the line's database file, an absolute "
                   "path or one beside the program)";
    }
    if (ConnectDatabase(login.server.c_str(), login.database.c_str(), login.user.c_str(), login.password.c_str()) != 0)
        return "cannot connect to " + login.server + ": " + LastDatabaseError() +
               " (check --server, --database, --user and the password, and that the server runs)";
    return "";
}

Dialect MonitorDialect()
{
    return CurrentDialect();
}

bool RunMonitorQuery(const std::string& query, int columns, ResultRows& rows, std::string& why)
{
    // Rows of an earlier query are dropped first. A failed fetch further down leaves the rows read
    // so far, so a caller must go by the result and not by the rows.
    rows.clear();
    // Reopening comes before the statement is opened, because a statement belongs to one
    // connection.
    ReconnectIfLost();
    CheckDatabaseFile();
    OpenStatement statement;
    if (!statement.Open()) {
        why = OneLine(LastDatabaseError());
        return false;
    }
    if (!statement->ExecuteDirect(query)) {
        why = "the database refused a query: " + OneLine(LastDatabaseError());
        return false;
    }
    const int n = statement->NumberOfRecords();
    if (n < 0) {
        why = "the database's answer cannot be read: " + OneLine(LastDatabaseError());
        return false;
    }
    // Each column has one text buffer of this size, used again for every record.
    constexpr int kWidth = 256;
    // The statement is given the addresses of these buffers and status values, so neither vector
    // may be resized once the columns are bound.
    std::vector<std::vector<char>> buffers(static_cast<std::size_t>(columns), std::vector<char>(kWidth));
    std::vector<int> status(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
        statement->BindColumnText(c + 1, kWidth, buffers[static_cast<std::size_t>(c)].data(),
                                  &status[static_cast<std::size_t>(c)]);
    rows.reserve(static_cast<std::size_t>(n));
    // Records, like the columns bound above, are numbered from 1, so the last one is n itself.
    for (int r = 1; r <= n; ++r) {
        if (!statement->FetchRecord(r)) {
            why = "the database's answer cannot be read: " + OneLine(LastDatabaseError());
            return false;
        }
        std::vector<std::optional<std::string>> row;
        // The next fetch reuses the buffers, so the text is copied out here. A database NULL
        // becomes an empty optional and stays distinct from an empty text.
        for (std::size_t c = 0; c < buffers.size(); ++c)
            row.push_back(status[c] == kColumnNull ? std::nullopt : std::optional<std::string>(buffers[c].data()));
        rows.push_back(std::move(row));
    }
    return true;
}

void DisconnectMonitor()
{
    if (CurrentConnection() != nullptr) DisconnectDatabase();
}
