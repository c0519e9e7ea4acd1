// The pure parts of the library: ServerName forms, braced values, driver choice, the
// connection strings, the dialects' statements, the schema's column lists and stringTrim.
#include "connection_target.h"
#include "library_state.h"
#include "odbc_error.h"
#include "sql_dialect.h"
#include "table_schema.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using ::testing::HasSubstr;

namespace {

// The prefix is matched with its case, so "SQLITE:x" is no SQLite file but a SQL Server name, kept
// whole. Anything without a known prefix ends up as SQL Server in the same way.
TEST(ServerNameTest, Forms)
{
    struct Case {
        const char* name;
        DatabaseKind kind;
        const char* place;
        const char* port;
    } cases[] = {
        {"sqlite:line.db", DatabaseKind::kSqlite, "line.db", ""},
        {"sqlite:/srv/line:1.db", DatabaseKind::kSqlite, "/srv/line:1.db", ""},
        {"postgresql:db.line", DatabaseKind::kPostgresql, "db.line", ""},
        {"postgresql:127.0.0.1:5433", DatabaseKind::kPostgresql, "127.0.0.1", "5433"},
        {"postgresql:[::1]:5433", DatabaseKind::kPostgresql, "::1", "5433"},
        {"postgresql:::1", DatabaseKind::kPostgresql, "::1", ""},
        {"odbc:LineDb", DatabaseKind::kDataSource, "LineDb", ""},
        {"DBHOST", DatabaseKind::kSqlServer, "DBHOST", ""},
        {"DBHOST\\LINE", DatabaseKind::kSqlServer, "DBHOST\\LINE", ""},
        {"10.1.2.3,1433", DatabaseKind::kSqlServer, "10.1.2.3,1433", "1433"},
        {"SQLITE:x", DatabaseKind::kSqlServer, "SQLITE:x", ""},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows share the same three checks.
        SCOPED_TRACE(c.name);
        ConnectTarget t = ParseServerName(c.name);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.place, c.place);
        EXPECT_EQ(t.port, c.port);
    }
}

TEST(ConnectionStringTest, EveryValueBracedSoNoneAddsAttributes)
{
    // Inside braces only a closing brace needs escaping, by doubling; the semicolon and the
    // opening brace stay as they are.
    EXPECT_EQ(BracedValue("a;b}c{d"), "{a;b}}c{d}");
    Login login{"line", "sta;tion", "p}w;DRIVER={x}"};
    // For PostgreSQL only the password is braced here, so the semicolon in "sta;tion" reaches the
    // string unescaped. Building the string checks nothing itself: RefusedSetting has to be asked
    // first, and the first row below shows it refusing this same login.
    EXPECT_EQ(OdbcConnectionString(ParseServerName("postgresql:db:5433"), "PostgreSQL ANSI", login, "/opt/st", 7),
              "DRIVER={PostgreSQL ANSI};Server=db;Port=5433;Database=line;UID=sta;tion;"
              "PWD={p}}w;DRIVER={x}}};pqopt={connect_timeout=7 options='-c standard_conforming_strings=on'};");
    // Where a value must go bare, one that could end it is refused before connecting.
    struct Case {
        // What is refused depends on which values the kind writes bare. PostgreSQL refuses a brace
        // in the database or host and a line break in the user, but takes "p;}{" as a password
        // because that is braced. SQLite ignores the login, so "x;" passes, and SQL Server braces
        // everything, so even "db;x" passes.
        const char* server;
        Login login;
        const char* refused; // a part of the refusal; null: accepted
    } cases[] = {
        {"postgresql:db:5433", login, "UserID"},
        {"postgresql:db", {"li}ne", "u", "p;}"}, "DataBase"},
        {"postgresql:d{b", {"line", "u", "p"}, "ServerName"},
        {"postgresql:db", {"line", "u", "p;}{"}, nullptr},
        {"postgresql:db", {"line", "u\n", "p"}, "UserID"},
        {"sqlite:/a;NoCreat=1", {}, "ServerName"},
        {"sqlite:/a b.db", {"x;", "y;", "z;"}, nullptr},
        {"db;x", {"a;", "b}", "c{"}, nullptr},
        {"odbc:L;x", {"a;", "b}", "c{"}, "data source name"},
        {"odbc:Line", {"a;", "b", "c{"}, nullptr},
    };
    for (const Case& c : cases) {
        // An empty result means accepted; otherwise the text names the setting at fault, which is
        // the part the rows look for.
        const std::string refused = RefusedSetting(ParseServerName(c.server), c.login);
        if (c.refused == nullptr) EXPECT_EQ(refused, "") << c.server;
        else EXPECT_THAT(refused, HasSubstr(c.refused)) << c.server;
    }
    // A relative file is placed under the given directory, here "/opt/st", while the absolute path
    // in the next check is left alone. Neither the login nor the 7 seconds appears in a SQLite
    // string.
    EXPECT_EQ(OdbcConnectionString(ParseServerName("sqlite:line.db"), "SQLite3", login, "/opt/st", 7),
              "DRIVER={SQLite3};Database=/opt/st/line.db;Timeout=10000;JournalMode=WAL;SyncPragma=FULL;");
    EXPECT_EQ(OdbcConnectionString(ParseServerName("sqlite:/data/l.db"), "SQLite3", login, "/opt/st", 7),
              "DRIVER={SQLite3};Database=/data/l.db;Timeout=10000;JournalMode=WAL;SyncPragma=FULL;");
    // A data source's name goes bare, as psqlODBC and the SQLite driver read it, and its
    // login in the form of its driver.
    EXPECT_EQ(OdbcConnectionString(ParseServerName("odbc:Line"), "FreeTDS", login, "/", 7),
              "DSN=Line;UID={sta;tion};PWD={p}}w;DRIVER={x}}};");
    EXPECT_EQ(OdbcConnectionString(ParseServerName("odbc:Line"), "SQLite3", login, "/", 7),
              "DSN=Line;Timeout=10000;JournalMode=WAL;SyncPragma=FULL;");
    // The login's database "d" is left out, as the data source stands in for server and database
    // alike.
    EXPECT_EQ(OdbcConnectionString(ParseServerName("odbc:Line"), "PostgreSQL ANSI", {"d", "u", "p;}"}, "/", 7),
              "DSN=Line;UID=u;PWD={p;}}};pqopt={connect_timeout=7 options='-c standard_conforming_strings=on'};");
    // An empty user and password drop the UID and PWD attributes altogether instead of sending
    // empty ones.
    EXPECT_EQ(OdbcConnectionString(ParseServerName("odbc:Line"), "PostgreSQL Unicode", {"d", "", ""}, "/", 7),
              "DSN=Line;pqopt={connect_timeout=7 options='-c standard_conforming_strings=on'};");
    // FreeTDS takes the port as its own attribute, so "db,1500" is split into Server and Port; the
    // Microsoft driver in the next check gets the comma form unsplit.
    EXPECT_EQ(OdbcConnectionString(ParseServerName("db,1500"), "FreeTDS", login, "/", 7),
              "DRIVER={FreeTDS};Server={db};Port={1500};TDS_Version={7.2};Database={line};UID={sta;tion};"
              "PWD={p}}w;DRIVER={x}}};");
    EXPECT_EQ(OdbcConnectionString(ParseServerName("db,1500"), "ODBC Driver 18 for SQL Server", login, "/", 7),
              "DRIVER={ODBC Driver 18 for SQL Server};Server={db,1500};Database={line};UID={sta;tion};"
              "PWD={p}}w;DRIVER={x}}};");
    // A named instance has no port, so no Port attribute is written and the backslash name stays
    // whole.
    EXPECT_EQ(OdbcConnectionString(ParseServerName("db\\LINE"), "FreeTDS", login, "/", 7),
              "DRIVER={FreeTDS};Server={db\\LINE};TDS_Version={7.2};Database={line};UID={sta;tion};"
              "PWD={p}}w;DRIVER={x}}};");
}

// Whatever follows a host is its port, and a port is digits only: text after it could add
// attributes to the connection string (psqlODBC's Debug=1 logs the password in the clear).
TEST(ConnectionStringTest, PortIsDigitsOnlyInEveryForm)
{
    const Login login{"line", "station", "pw"};
    // "1;Debug=1" continues the digits before the text starts, so checking only the first
    // characters of a port would let it through.
    for (const char* injected : {";Debug=1", "}x", ";sslmode=disable", ";Database=other", "1;Debug=1", " 5432"}) {
        // Each suffix is tried after a bracketed host with a port, a plain host with a port, a
        // bracketed host without one, and the comma form. In the third, text right after the
        // bracket must count as a bad port, not be dropped.
        for (const std::string& server :
             {"postgresql:[127.0.0.1]:43160" + std::string(injected),
              "postgresql:127.0.0.1:43160" + std::string(injected), "postgresql:[::1]" + std::string(injected),
              "dbhost,1433" + std::string(injected)}) {
            SCOPED_TRACE(server);
            EXPECT_THAT(RefusedSetting(ParseServerName(server), login), HasSubstr("port"));
        }
    }
    // A colon with nothing after it is refused, unlike a name with no colon at all. Signs and hex
    // are not digits, and 99999999999 exceeds 32 bits, so the range check must cope with numbers
    // that overflow an int.
    for (const char* server : {"postgresql:db:0", "postgresql:db:65536", "postgresql:db:", "postgresql:[::1]:",
                               "postgresql:db:-1", "postgresql:db:+5", "dbhost,99999999999", "postgresql:db:0x10"})
        EXPECT_THAT(RefusedSetting(ParseServerName(server), login), HasSubstr("from 1 to 65535")) << server;
    // Both ends of the range are accepted, and so is a missing port.
    for (const char* server : {"postgresql:db:1", "postgresql:db:65535", "postgresql:[::1]:5432", "postgresql:[::1]",
                               "postgresql:db", "dbhost,1433", "dbhost\\LINE"})
        EXPECT_EQ(RefusedSetting(ParseServerName(server), login), "") << server;
}

TEST(ConnectionStringTest, DriverChoice)
{
    // The less preferred drivers are listed first on purpose: the choice must follow the library's
    // preference, not the order of installation.
    std::vector<std::string> installed = {"FreeTDS", "PostgreSQL Unicode",           "PostgreSQL ANSI", "SQLite",
                                          "SQLite3", "ODBC Driver 18 for SQL Server"};
    EXPECT_EQ(ChooseDriver(DatabaseKind::kSqlite, installed), "SQLite3");
    EXPECT_EQ(ChooseDriver(DatabaseKind::kPostgresql, installed), "PostgreSQL ANSI");
    EXPECT_EQ(ChooseDriver(DatabaseKind::kSqlServer, installed), "ODBC Driver 18 for SQL Server");
    EXPECT_EQ(ChooseDriver(DatabaseKind::kSqlServer, {"SQLite", "FreeTDS"}), "FreeTDS");
    // "SQLite" alone doesn't serve for SQLite, which needs "SQLite3"; an empty result means no
    // usable driver.
    EXPECT_EQ(ChooseDriver(DatabaseKind::kSqlite, {"SQLite", "FreeTDS"}), "");
    EXPECT_EQ(ChooseDriver(DatabaseKind::kPostgresql, {}), "");
}

TEST(ConnectionStringTest, LinkStringAndItsLimits)
{
    std::string link;
    // An assertion that stops the test, because the text checked next is only meaningful after
    // success.
    ASSERT_TRUE(FormatLinkString({"line", "station", "pw"}, "DBHOST", link));
    EXPECT_EQ(link, "Provider=SQLOLEDB.1;Data Source=DBHOST;Initial Catalog=line;User ID=station;Password=pw");
    // 255 characters after the prefix fit, 256 do not.
    std::string fixedPart = ";Initial Catalog=;User ID=;Password=";
    // The fixed part is 36 characters, so a server of 219 brings the total to exactly 255; one
    // more "s" makes 256 and must fail.
    std::string server(255 - fixedPart.size(), 's');
    EXPECT_TRUE(FormatLinkString({"", "", ""}, server, link));
    // 32 is the length of "Provider=SQLOLEDB.1;Data Source=", which the limit doesn't count.
    EXPECT_EQ(link.size(), 32u + 255u);
    EXPECT_FALSE(FormatLinkString({"", "", ""}, server + "s", link));
}

// Only the connection string's own text goes from a driver's message: a short password
// found inside the driver's words must leave them whole.
TEST(ScrubTest, OnlyTheConnectionStringsOwnText)
{
    // Keywords match in any case but only whole, so PWDX is passed over. A braced value runs to
    // its single closing brace: the semicolon and the doubled brace inside "{a;b}}c}" don't end
    // it.
    EXPECT_THAT(PasswordAttributes("DRIVER={x};UID=u;Password=x;pwd={a;b}}c};PWDX=1;Server=h"),
                ::testing::ElementsAre("Password=x", "pwd={a;b}}c}"));
    // The password "au" also begins "authentication", so replacing the bare password would damage
    // the driver's first line.
    const std::string link = "DRIVER={PostgreSQL ANSI};Server=h;UID=u;PWD={au};pqopt={connect_timeout=10};";
    SetLastDatabaseError("[28P01] password authentication failed for user \"u\"\n[08001] " + link +
                         "\n[HY000] bad PWD={au} given");
    // The full string has to be replaced before its password attribute: with PWD={au} already gone
    // from it, the second line would no longer match and would keep the server and user.
    ScrubLastDatabaseError(link);
    EXPECT_EQ(LastDatabaseError(),
              "[28P01] password authentication failed for user \"u\"\n[08001] ***\n[HY000] bad *** given");
    // Here the password equals the server name, and the quoted 'x' must survive because only the
    // attribute PWD={x} is searched for.
    SetLastDatabaseError("[08001] Server name 'x' does not exist");
    ScrubLastDatabaseError("DRIVER={FreeTDS};Server={x};UID={u};PWD={x};");
    EXPECT_EQ(LastDatabaseError(), "[08001] Server name 'x' does not exist");
}

TEST(DialectTest, SqlServerStatementsOfTheFiveTables)
{
    const auto& tables = ProductionTables();
    std::string product = "P]1";
    // The product becomes part of the first table's name, and its closing bracket is doubled
    // inside the quoted identifier: "P]1" gives [Project_P]]1].
    auto first = CreateTableStatement(Dialect::kSqlServer, TableName(tables[0], product),
                                      ColumnList(Dialect::kSqlServer, tables[0]));
    // The statement holds a question mark for the table's name, so the caller must bind the
    // unquoted name before running it.
    EXPECT_TRUE(first.nameIsParameter);
    EXPECT_THAT(first.text, ::testing::StartsWith("IF NOT EXISTS (SELECT * FROM sysobjects WHERE name = ? AND "
                                                  "type = 'U') CREATE TABLE [Project_P]]1] (M_SN nvarchar(50) "
                                                  "PRIMARY KEY,M_SN_Datetime datetime,M_IMEIMEID nvarchar(15),"));
    EXPECT_THAT(first.text, HasSubstr(",MM_BT_Flag bit,M_BT_Datetime datetime,M_FT_Flag bit,M_BIID"));
    EXPECT_THAT(first.text, ::testing::EndsWith(",M_SPC5 nvarchar(50))"));
    EXPECT_EQ(CreateTableStatement(Dialect::kSqlServer, TableName(tables[3], product),
                                   ColumnList(Dialect::kSqlServer, tables[3]))
                  .text,
              "IF NOT EXISTS (SELECT * FROM sysobjects WHERE name = ? AND type = 'U') CREATE TABLE [Projects] "
              "(Projects nvarchar(10) PRIMARY KEY,Prj_Desc nvarchar(4000))");
    // One count per table, in the order of ProductionTables; the loop runs to the size of that
    // list, so a new table needs an entry here too.
    std::size_t counts[] = {26, 16, 28, 2, 8};
    for (std::size_t i = 0; i < tables.size(); ++i) EXPECT_EQ(tables[i].columns.size(), counts[i]) << i;
    // Only some tables carry the product in their name; BlockInfo is the same for every product.
    EXPECT_EQ(TableName(tables[1], "X"), "MEIDBlock_X");
    EXPECT_EQ(TableName(tables[4], "X"), "BlockInfo");
    // PostgreSQL has its own existence clause, quotes the name to keep its capitals, and turns
    // nvarchar into varchar. The 96 characters compared end just after the second column's comma.
    EXPECT_EQ(CreateTableStatement(Dialect::kPostgresql, "WorkOrders", ColumnList(Dialect::kPostgresql, tables[2]))
                  .text.substr(0, 96),
              "CREATE TABLE IF NOT EXISTS \"WorkOrders\" (WO_ID varchar(10) PRIMARY KEY,WO_FactoryID varchar(50),");
}

TEST(StringTrimTest, Cases)
{
    // Only spaces are trimmed, so tabs stay and inner spaces are kept. Empty or blank text becomes
    // a single space, not an empty string.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"  AB C  ", "AB C"}, {"", " "},   {"   ", " "},        {"A", "A"},
                 {" A", "A"},          {"A ", "A"}, {"\tA\t ", "\tA\t"}, {" x y ", "x y"}};
    for (const Case& c : cases) {
        // Trimming works in place and can lengthen the text: "" becomes " ", so even an empty
        // string needs a buffer of two bytes.
        char text[16] = {};
        std::strcpy(text, c.in);
        stringTrim(text);
        EXPECT_STREQ(text, c.out) << '"' << c.in << '"';
    }
    // Long text is cut as well as trimmed: 150 characters without a space come back as 99.
    char longText[200];
    std::memset(longText, 'a', 150);
    longText[150] = '\0';
    stringTrim(longText);
    EXPECT_EQ(std::strlen(longText), 99u);
    // A null pointer must be tolerated; returning without a crash is the whole check.
    stringTrim(nullptr);
}

} // namespace
