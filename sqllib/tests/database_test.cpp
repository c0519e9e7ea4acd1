// The exported operations on SQLite and on PostgreSQL: connecting, disconnecting, the
// statement runner, table creation, and what every failure of the database layer gives.
#include "sqllib.h"

#include "database_fixture.h"
#include "library_state.h"
#include "scripted_odbc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Drives the exported operations on both backends and checks what they leave behind: the result
// code, the recorded boxes, tables and rows, and globals such as hdbc, hdstmt and linkstr. The
// OperationsTest cases start unconnected, connect themselves and read results back over the
// library's own connection through Column and Tables. LayerFailureTest makes the scripted ODBC
// table fail one numbered call at a time and repeats an operation until a run finishes without
// reaching that call. Open statements are compared with KeptStatements, so one leaked on an error
// path shows.
const std::set<std::string> kShared = {"WorkOrders", "Projects", "BlockInfo", "MEIDReserve", "ReworkLog"};

// The two tables that carry the product's name; with the five in kShared they make the seven a
// first SQL_CreateTable leaves.
std::set<std::string> ProductTables(const std::string& product)
{
    return {"Project_" + product, "MEIDBlock_" + product};
}

// One-way difference: {WorkOrders} before and {WorkOrders, Project_P2} after give {Project_P2}. A
// table that vanished in between does not show here, so a test that cares checks for it
// separately.
std::set<std::string> Added(const std::set<std::string>& before, const std::set<std::string>& after)
{
    std::set<std::string> added;
    for (const auto& name : after)
        if (before.count(name) == 0) added.insert(name);
    return added;
}

class OperationsTest : public DatabaseTest {};

TEST_P(OperationsTest, ConnectsAndReconnectsWithOtherArgumentsOnly)
{
    // googletest evaluates the streamed part only on failure, so Boxes()[0] is not touched while
    // the list is empty.
    ASSERT_EQ(SQLConnect(server.c_str(), database.c_str(), user.c_str(), password.c_str()), SQLLIB_OK) << Boxes()[0];
    EXPECT_GT(hdbc, 0);
    // linkstr has this SQLOLEDB form on both backends, although the connection itself goes through
    // ODBC.
    EXPECT_EQ(std::string(linkstr), "Provider=SQLOLEDB.1;Data Source=" + server + ";Initial Catalog=" + database +
                                        ";User ID=" + user + ";Password=" + password);
    int first = hdbc;
    ASSERT_EQ(SQLDisConnect(), SQLLIB_OK);
    // hdbc keeps its value after a disconnect, so a nonzero hdbc does not tell that a connection
    // is open.
    EXPECT_EQ(hdbc, first);

    // What differs depends on the backend: SQLite gets another file through the server name,
    // PostgreSQL another database on the same server.
    std::string otherServer = GetParam() == Backend::kSqlite ? "sqlite:" + folder + "/other.db" : server;
    std::string otherDatabase = GetParam() == Backend::kSqlite ? "" : "postgres";
    ASSERT_EQ(SQLConnect(otherServer.c_str(), otherDatabase.c_str(), user.c_str(), password.c_str()), SQLLIB_OK);
    EXPECT_EQ(std::string(linkstr), "Provider=SQLOLEDB.1;Data Source=" + otherServer + ";Initial Catalog=" +
                                        otherDatabase + ";User ID=" + user + ";Password=" + password);
    if (GetParam() == Backend::kSqlite) EXPECT_TRUE(std::filesystem::exists(folder + "/other.db"));
    else EXPECT_THAT(Column("SELECT current_database()"), ElementsAre("postgres"));
    EXPECT_EQ(SQLDisConnect(), SQLLIB_OK);
    EXPECT_TRUE(Boxes().empty());
}

// A database whose default reads a backslash in a string literal as an escape (an old
// setting) would let a text end the literals the library writes: the library's
// connections read them as the standard says.
TEST_P(OperationsTest, StringLiteralsAreStandardWhateverTheDatabasesDefault)
{
    if (GetParam() != Backend::kPostgresql) GTEST_SKIP() << "a PostgreSQL setting";
    ASSERT_EQ(Connect(), 0);
    ASSERT_EQ(SQL_RunSQLInstance(("ALTER DATABASE \"" + database + "\" SET standard_conforming_strings = off").c_str()),
              SQLLIB_OK);
    // A setting made with ALTER DATABASE takes effect only in sessions started later, hence the
    // new connection.
    ASSERT_EQ(SQLDisConnect(), SQLLIB_OK);
    ASSERT_EQ(Connect(), 0);
    // The server receives 'a\' || 'b'. Read by the standard, the first literal ends after the
    // backslash and the result is a\b; with the backslash as an escape, the quote after it would
    // belong to the text and the statement would not parse.
    EXPECT_THAT(Column("SELECT 'a\\' || 'b'"), ElementsAre("a\\b"));
    EXPECT_EQ(SQLDisConnect(), SQLLIB_OK);
}

TEST_P(OperationsTest, DialectOfTheOpenConnection)
{
    EXPECT_EQ(SQL_GetDialect(), SQLLIB_DIALECT_NONE);
    ASSERT_EQ(Connect(), 0);
    EXPECT_EQ(SQL_GetDialect(), GetParam() == Backend::kSqlite ? SQLLIB_DIALECT_SQLITE : SQLLIB_DIALECT_POSTGRESQL);
    ASSERT_EQ(SQLDisConnect(), SQLLIB_OK);
    EXPECT_EQ(SQL_GetDialect(), SQLLIB_DIALECT_NONE);
    EXPECT_TRUE(Boxes().empty());
}

TEST_P(OperationsTest, DisconnectWithoutConnectionShowsTheBox)
{
    EXPECT_EQ(SQLDisConnect(), SQLLIB_DISCONNECT_FAILED);
    ASSERT_EQ(Connect(), 0);
    ASSERT_EQ(SQLDisConnect(), SQLLIB_OK);
    EXPECT_EQ(SQLDisConnect(), SQLLIB_DISCONNECT_FAILED);
    // Two boxes for the two failing calls; the connect and disconnect between them add none.
    EXPECT_THAT(Boxes(), ElementsAre("Database Error / Not connected to the database",
                                     "Database Error / Not connected to the database"));
}

TEST_P(OperationsTest, StatementRunner)
{
    EXPECT_EQ(SQL_RunSQLInstance("SELECT 1"), SQLLIB_FAILED) << "not connected";
    ASSERT_EQ(Connect(), 0);
    // Two rows that nobody fetches are no failure, and they must not hinder the statements that
    // follow.
    EXPECT_EQ(SQL_RunSQLInstance("SELECT 1 UNION SELECT 2"), SQLLIB_OK);
    EXPECT_EQ(SQL_RunSQLInstance("CREATE TABLE t (a int)"), SQLLIB_OK);
    EXPECT_EQ(SQL_RunSQLInstance("INSERT INTO t VALUES (7)"), SQLLIB_OK);
    EXPECT_EQ(SQL_RunSQLInstance("UPDATE t SET a = 8 WHERE a = 99"), SQLLIB_OK) << "no row changed is no failure";
    EXPECT_EQ(SQL_RunSQLInstance("SELEKT a FROM t"), SQLLIB_FAILED);
    EXPECT_EQ(SQL_RunSQLInstance(nullptr), SQLLIB_FAILED);
    EXPECT_THAT(Column("SELECT a FROM t"), ElementsAre("7"));
    // One box for each of the three failures: no connection, the misspelt statement and the null
    // text.
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[0], "Database Error / Not connected to the database");
    EXPECT_THAT(Boxes()[1], StartsWith("Database Error / ["));
    EXPECT_EQ(hdstmt, 0);
    EXPECT_EQ(ScriptedOdbc::openStatements, KeptStatements());
}

// Values bound to markers reach the table as they are, quotes and all, a null pointer as
// NULL; the text is prepared once and run again.
TEST_P(OperationsTest, StatementRunnerWithValues)
{
    // A real array, so that the failure comes from the missing connection and not from a null
    // pointer.
    const char* none[] = {"1"};
    EXPECT_EQ(SQL_RunSQLParams("SELECT 1", 0, none), SQLLIB_FAILED) << "not connected";
    ASSERT_EQ(Connect(), 0);
    ASSERT_EQ(SQL_RunSQLInstance("CREATE TABLE t (a varchar(40), b varchar(40))"), SQLLIB_OK);
    // Counted after the CREATE, as a baseline: the check below depends only on what the two
    // inserts add.
    const std::size_t kept = KeptStatements();
    const char* first[] = {"x'); DROP TABLE t; --", nullptr};
    const char* second[] = {"y", "z"};
    EXPECT_EQ(SQL_RunSQLParams("INSERT INTO t (a, b) VALUES (?, ?)", 2, first), SQLLIB_OK);
    EXPECT_EQ(SQL_RunSQLParams("INSERT INTO t (a, b) VALUES (?, ?)", 2, second), SQLLIB_OK);
    EXPECT_EQ(KeptStatements(), kept + 1) << "one prepared statement for both";
    EXPECT_THAT(Column("SELECT a FROM t WHERE b IS NULL"), ElementsAre("x'); DROP TABLE t; --"));
    EXPECT_THAT(Column("SELECT b FROM t WHERE a = 'y'"), ElementsAre("z"));
    // From here each call is refused for its own reason: no array for two values, a negative
    // count, one value for two markers, three values for two, and no text.
    EXPECT_EQ(SQL_RunSQLParams("INSERT INTO t (a, b) VALUES (?, ?)", 2, nullptr), SQLLIB_FAILED);
    EXPECT_EQ(SQL_RunSQLParams("INSERT INTO t (a, b) VALUES (?, ?)", -1, second), SQLLIB_FAILED);
    EXPECT_EQ(SQL_RunSQLParams("INSERT INTO t (a, b) VALUES (?, ?)", 1, second), SQLLIB_FAILED) << "a marker unbound";
    const char* third[] = {"u", "v", "w"};
    EXPECT_EQ(SQL_RunSQLParams("INSERT INTO t (a, b) VALUES (?, ?)", 3, third), SQLLIB_FAILED) << "a value too many";
    EXPECT_EQ(SQL_RunSQLParams(nullptr, 0, none), SQLLIB_FAILED);
    // Only the first two inserts left rows; the refused calls wrote nothing.
    EXPECT_THAT(Column("SELECT COUNT(*) FROM t"), ElementsAre("2"));
    EXPECT_EQ(hdstmt, 0);
}

// A commit of the station's is on the disk when the library returns: a power cut after a
// handset got its MEID must not take the MEID's status or record back.
TEST_P(OperationsTest, SqliteCommitsReachTheDisk)
{
    if (GetParam() != Backend::kSqlite) GTEST_SKIP() << "the server's own durability";
    ASSERT_EQ(Connect(), 0);
    EXPECT_THAT(Column("PRAGMA journal_mode"), ElementsAre("wal"));
    // With a write-ahead log, FULL syncs the log at each commit, while NORMAL may lose the latest
    // commits in a power cut. The setting belongs to the connection, so it has to be read on the
    // library's own.
    EXPECT_THAT(Column("PRAGMA synchronous"), ElementsAre("2")) << "FULL";
}

TEST_P(OperationsTest, CreatesTheFiveTablesInOrderOnceOnly)
{
    ASSERT_EQ(Connect(), 0);
    ASSERT_TRUE(Tables().empty());
    // Cleared after connecting and after the Tables query, so the log holds only what
    // SQL_CreateTable runs.
    ScriptedOdbc::statements.clear();
    ASSERT_EQ(SQL_CreateTable("P1"), SQLLIB_OK);
    std::vector<std::string> created;
    for (const auto& text : ScriptedOdbc::statements)
        if (text.find("CREATE TABLE") != std::string::npos) created.push_back(text);
    // Two tables for the product and the five shared ones.
    ASSERT_EQ(created.size(), 7u);
    const char* order[] = {"Project_P1", "MEIDBlock_P1", "WorkOrders", "Projects",
                           "BlockInfo",  "MEIDReserve",  "ReworkLog"};
    // The order is checked on the logged statements, because Tables returns a sorted set that
    // cannot show it.
    for (int i = 0; i < 7; ++i) EXPECT_THAT(created[i], HasSubstr(Quoted(order[i]) + " (")) << i;
    std::set<std::string> all = ProductTables("P1");
    all.insert(kShared.begin(), kShared.end());
    EXPECT_EQ(Tables(), all);
    EXPECT_STREQ(tablename[1], "MEIDBlock");
    EXPECT_THAT(std::string(TableStruct[3]), HasSubstr("Projects "));

    // This row is the witness: if the second SQL_CreateTable dropped and made the table again, it
    // would be gone.
    ASSERT_EQ(SQL_RunSQLInstance(("INSERT INTO " + Quoted("Project_P1") +
                                  " (M_SN, M_IMEIMEID) VALUES "
                                  "('SN1', 'A0000000002329C')")
                                     .c_str()),
              SQLLIB_OK);
    ASSERT_EQ(SQL_CreateTable("P1"), SQLLIB_OK);
    EXPECT_EQ(Tables(), all);
    EXPECT_THAT(Column("SELECT M_IMEIMEID FROM " + Quoted("Project_P1")), ElementsAre("A0000000002329C"));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ScriptedOdbc::openStatements, KeptStatements());
}

TEST_P(OperationsTest, SecondProductGetsItsOwnTablesAndLeavesTheSharedOnes)
{
    ASSERT_EQ(Connect(), 0);
    ASSERT_EQ(SQL_CreateTable("P1"), SQLLIB_OK);
    ASSERT_EQ(
        SQL_RunSQLInstance(("INSERT INTO " + Quoted("WorkOrders") + " (WO_ID, WO_Model) VALUES ('W1', 'M1')").c_str()),
        SQLLIB_OK);
    auto before = Tables();
    ASSERT_EQ(SQL_CreateTable("P2"), SQLLIB_OK);
    EXPECT_EQ(Added(before, Tables()), ProductTables("P2"));
    EXPECT_THAT(Column("SELECT WO_Model FROM " + Quoted("WorkOrders")), ElementsAre("M1"));
}

TEST_P(OperationsTest, TableOfAnotherLayoutIsLeftAlone)
{
    ASSERT_EQ(Connect(), 0);
    ASSERT_EQ(SQL_RunSQLInstance(("CREATE TABLE " + Quoted("Project_P1") + " (x int)").c_str()), SQLLIB_OK);
    ASSERT_EQ(SQL_RunSQLInstance(("INSERT INTO " + Quoted("Project_P1") + " VALUES (5)").c_str()), SQLLIB_OK);
    ASSERT_EQ(SQL_CreateTable("P1"), SQLLIB_OK);
    EXPECT_THAT(Column("SELECT x FROM " + Quoted("Project_P1")), ElementsAre("5"));
    // The table made by hand counts as Project_P1, and SQL_CreateTable adds the other six.
    EXPECT_EQ(Tables().size(), 7u);
}

TEST_P(OperationsTest, ProductNamesCreateExactlyTheirOwnTables)
{
    ASSERT_EQ(Connect(), 0);
    ASSERT_EQ(SQL_RunSQLInstance("CREATE TABLE victim (a int)"), SQLLIB_OK);
    // Makes the shared tables first, so that each name in the loop adds just its own two.
    ASSERT_EQ(SQL_CreateTable("P0"), SQLLIB_OK);
    // These names hold quotes that would end a string literal or a quoted identifier, and some go
    // on with a statement against victim.
    for (const std::string name : {"O'Brien", "x\"y", "p;q", "x';DELETE\"FROM\"victim;--", "b\");DROP\"victim\";--"}) {
        SCOPED_TRACE(name);
        auto before = Tables();
        ASSERT_EQ(SQL_CreateTable(name.c_str()), SQLLIB_OK);
        EXPECT_EQ(Added(before, Tables()), ProductTables(name));
        EXPECT_EQ(Tables().count("victim"), 1u);
        // The second call has to find the tables under the same odd name; a lookup that quoted it
        // differently would try to create them again.
        ASSERT_EQ(SQL_CreateTable(name.c_str()), SQLLIB_OK);
    }
    EXPECT_TRUE(Boxes().empty());
}

// A name that breaks the product-name rule (one for the station, the library and its
// tools) is refused before any table is made, with a box naming it.
TEST_P(OperationsTest, ProductNameThatNoStationCanUseMakesNoTable)
{
    ASSERT_EQ(Connect(), 0);
    ASSERT_EQ(SQL_CreateTable("P0"), SQLLIB_OK);
    // Closing brackets, doubled and trailing blanks, an empty name and a run of 32 letters.
    const std::string names[] = {"a]b", "x]; DROP TABLE victim; --", "two  blanks ", "", std::string(32, 'L')};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Boxes().clear();
        auto before = Tables();
        EXPECT_EQ(SQL_CreateTable(name.c_str()), SQLLIB_CREATE_TABLE_FAILED);
        EXPECT_EQ(Tables(), before);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_THAT(Boxes()[0], HasSubstr("The product name \"" + name + "\" "));
    }
}

TEST_P(OperationsTest, PasswordNeverShown)
{
    if (GetParam() == Backend::kSqlite) GTEST_SKIP() << "SQLite has no login";
    // Semicolons and braces have a meaning in an ODBC connection string, so a badly quoted
    // password would break apart there and a piece of it could reach the error text.
    const std::string wrong = "wr;ong}pw{x";
    EXPECT_EQ(SQLConnect(server.c_str(), database.c_str(), user.c_str(), wrong.c_str()), SQLLIB_CONNECT_FAILED);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_THAT(Boxes()[0], StartsWith("Database Error / "));
    EXPECT_THAT(Boxes()[0], Not(HasSubstr(wrong)));
    // PWD is the connection string's keyword for the password; without it in the box, that part of
    // the string was not shown either.
    EXPECT_THAT(Boxes()[0], Not(HasSubstr("PWD")));
    // A failed connect leaves 0, unlike a disconnect, which keeps the old value.
    EXPECT_EQ(hdbc, 0);
}

// A password of one or two letters is found inside the server's own words: they stay whole.
TEST_P(OperationsTest, ShortPasswordsLeaveTheServersWordsWhole)
{
    if (GetParam() == Backend::kSqlite) GTEST_SKIP() << "SQLite has no login";
    // Both occur in "authentication": masking every match would turn it into "auth***ntication"
    // for "e" and "***thentication" for "au".
    for (const std::string wrong : {"e", "au"}) {
        SCOPED_TRACE(wrong);
        Boxes().clear();
        EXPECT_EQ(SQLConnect(server.c_str(), database.c_str(), user.c_str(), wrong.c_str()), SQLLIB_CONNECT_FAILED);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_THAT(Boxes()[0], HasSubstr("password authentication failed for user"));
        EXPECT_THAT(Boxes()[0], Not(HasSubstr("***")));
    }
}

// Each operation, with the Nth call of the database layer failing for every N up to the
// first run that needs no more calls: its code, one box, and no statement left open.
struct FailingOperation {
    const char* name;
    bool connected; // runs on an open connection
    // The code expected from the operation when one of its layer calls fails.
    int failure;
};

class LayerFailureTest : public DatabaseTest {
protected:
    // A name without a branch falls through to SQL_CreateTable, so a new operation in the list
    // below needs a branch here as well.
    int Run(const char* name)
    {
        std::string op = name;
        if (op == "SQLConnect") return Connect();
        if (op == "SQLDisConnect") return SQLDisConnect();
        if (op == "SQL_RunSQLInstance") return SQL_RunSQLInstance("SELECT 1");
        return SQL_CreateTable("P1");
    }
};

TEST_P(LayerFailureTest, EveryCallOfEveryOperation)
{
    for (const FailingOperation op : {FailingOperation{"SQLConnect", false, SQLLIB_CONNECT_FAILED},
                                      FailingOperation{"SQLDisConnect", true, SQLLIB_DISCONNECT_FAILED},
                                      FailingOperation{"SQL_RunSQLInstance", true, SQLLIB_FAILED},
                                      FailingOperation{"SQL_CreateTable", true, SQLLIB_CREATE_TABLE_FAILED}}) {
        int n = 1;
        // The limit only stops a run that would never get by; the break below is the normal way
        // out.
        for (; n < 200; ++n) {
            SCOPED_TRACE(std::string(op.name) + " failing at call " + std::to_string(n));
            if (op.connected) {
                // Failures are off while the connection is made, so the numbered failure falls
                // into the operation under test.
                ScriptedOdbc::FailCall(0);
                ASSERT_EQ(Connect(), 0);
            }
            Boxes().clear();
            ScriptedOdbc::FailCall(n);
            int result = Run(op.name);
            int calls = ScriptedOdbc::calls;
            ScriptedOdbc::FailCall(0);
            EXPECT_EQ(ScriptedOdbc::openStatements, KeptStatements());
            EXPECT_EQ(hdstmt, 0);
            // The run ended before call n, so nothing failed. An operation that needs 12 calls
            // fails for n = 1 to 12, and at n = 13 it has made 12 calls, must succeed and ends the
            // loop.
            if (calls < n) {
                EXPECT_EQ(result, 0);
                EXPECT_TRUE(Boxes().empty());
                break;
            }
            EXPECT_EQ(result, op.failure);
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_THAT(Boxes()[0], StartsWith("Database Error / "));
            // The result is ignored: after a failed operation the connection may be gone already,
            // and the box this can add is cleared in the next round. The second condition closes a
            // connection that was made although a failure was expected.
            if (op.connected || result == 0) SQLDisConnect();
        }
        // Leaving at n = 1 would mean that the operation made no layer call and no failure was
        // tried.
        EXPECT_GT(n, 1) << op.name;
    }
}

// BackendName supplies the last part of the test names, as in
// Databases/OperationsTest.StatementRunner/SQLite, which a filter can use to pick one backend.
INSTANTIATE_TEST_SUITE_P(Databases, OperationsTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql),
                         BackendName);
INSTANTIATE_TEST_SUITE_P(Databases, LayerFailureTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql),
                         BackendName);

} // namespace
