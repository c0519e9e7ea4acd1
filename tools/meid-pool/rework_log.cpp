// See rework_log.h. The login is the one that ran the tool, and the one sudo was run from
// when there is one.
#include "rework_log.h"

#include "connected_dialect.h"
#include "sql_quoting.h"
#include "sql_tables.h"
#include "sqllib.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace {

std::string Login()
{
    const passwd* user = getpwuid(getuid());
    std::string name = user != nullptr ? user->pw_name : std::to_string(getuid());
    if (const char* sudo = std::getenv("SUDO_USER"); sudo != nullptr && *sudo != '\0' && name != sudo)
        name = std::string(sudo) + " as " + name;
    return name;
}

std::string Host()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

// MM-DD-YYYY HH:MM:SS of the workstation's clock, as the library writes its times.
std::string Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%m-%d-%Y %H:%M:%S", &local);
    return text;
}

// Quoted (single quotes doubled) and cut to the column's width.
std::string Value(const std::string& text, std::size_t width)
{
    return TextLiteral(text.substr(0, width));
}

} // namespace

std::string ReworkLogStatement(Dialect dialect, const ReworkEntry& entry)
{
    return "INSERT INTO " + QuotedTable(dialect, SqlTable::kReworkLog) +
           " (L_Project, L_MEID, L_Status, L_SN, L_User, L_Host, L_Datetime, L_Reason) VALUES (" +
           Value(entry.product, 36) + ", " + Value(entry.meid, 15) + ", " + std::to_string(entry.status) + ", " +
           Value(entry.serial, 50) + ", " + Value(Login(), 64) + ", " + Value(Host(), 64) + ", " + Value(Now(), 30) +
           ", " + Value(entry.reason, 200) + ")";
}

bool LogRework(const ReworkEntry& entry)
{
    return SQL_RunSQLInstance(ReworkLogStatement(ConnectedDialect(), entry).c_str()) == SQLLIB_OK;
}
