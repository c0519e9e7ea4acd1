// The MEID pool operations on SQLite and PostgreSQL: taking, checking for duplicates,
// marking produced, rework and block allocation, with their codes, boxes and what each
// leaves in the pool.
#include "sqllib.h"

#include "library_state.h"
#include "line_statements.h"
#include "pool_fixture.h"
#include "pool_statements.h"
#include "scripted_odbc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>
#include <set>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

class GetMeidTest : public PoolTest {};

TEST_P(GetMeidTest, EmptyOrUsedPoolGivesOneAndLeavesTheBuffer)
{
    char meid[16] = "untouched";
    EXPECT_EQ(SQLGetMEID(meid, "P1"), SQLLIB_NOT_ERROR);
    AddPoolRow(Meid("A1000000", 1), 1);
    AddPoolRow(Meid("A1000000", 2), 2);
    AddPoolRow(Meid("A1000000", 3), 9);
    EXPECT_EQ(SQLGetMEID(meid, "P1"), SQLLIB_NOT_ERROR);
    EXPECT_STREQ(meid, "untouched");
    EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_P(GetMeidTest, LowestFreeOfTheProductOnlyMarkedTaken)
{
    AddPoolRow(Meid("A0000000", 1), 0, "P2"); // another product's free MEID, lower
    AddPoolRow(Meid("A1000000", 5), 0);
    AddPoolRow(Meid("A1000000", 3), 0);
    AddPoolRow(Meid("A1000000", 1), 2);
    char meid[16] = {};
    ASSERT_EQ(SQLGetMEID(meid, "P1"), SQLLIB_OK);
    EXPECT_EQ(std::string(meid), Meid("A1000000", 3));
    ASSERT_EQ(SQLGetMEID(meid, "P1"), SQLLIB_OK) << "a taken MEID stays taken";
    EXPECT_EQ(std::string(meid), Meid("A1000000", 5));
    EXPECT_EQ(SQLGetMEID(meid, "P1"), SQLLIB_NOT_ERROR);
    EXPECT_THAT(PoolRows(), ElementsAre(Meid("A0000000", 1) + " 0", Meid("A1000000", 1) + " 2",
                                        Meid("A1000000", 3) + " 1", Meid("A1000000", 5) + " 1"));
    EXPECT_EQ(ScriptedOdbc::openStatements, KeptStatements());
}

// Rows that are no MEID are passed over and named once by their value; an older row in
// lower case is handed out in upper case.
TEST_P(GetMeidTest, MalformedRowsArePassedOverAndNamedOnce)
{
    std::vector<std::string> malformed = {"A100000000000G0", Meid("A1000000", 1).substr(0, 14) + "0"};
    // PostgreSQL's column holds at most fifteen characters.
    if (GetParam() == Backend::kSqlite) malformed.push_back("A0000000000000000");
    for (const std::string& row : malformed) AddPoolRow(row, 0);
    const std::string lower = "a" + Meid("A1000000", 2).substr(1);
    AddPoolRow(lower, 0);
    AddPoolRow(Meid("A1000000", 3), 0);
    // The server's order of the two cases is its own.
    std::set<std::string> taken;
    for (int i = 0; i < 2; ++i) {
        char meid[16] = {};
        ASSERT_EQ(SQLGetMEID(meid, "P1"), SQLLIB_OK);
        taken.insert(meid);
    }
    EXPECT_EQ(taken, (std::set<std::string>{Meid("A1000000", 2), Meid("A1000000", 3)}));
    char meid[16] = {};
    EXPECT_EQ(SQLGetMEID(meid, "P1"), SQLLIB_NOT_ERROR);
    std::vector<std::string> boxes;
    for (const std::string& row : malformed)
        boxes.push_back("Warning / The pool of P1 holds a row that is not an MEID, \"" + row +
                        "\": it is passed over and never handed out. Correct or remove it.");
    std::vector<std::string> shown = Boxes();
    std::sort(shown.begin(), shown.end());
    std::sort(boxes.begin(), boxes.end());
    EXPECT_EQ(shown, boxes);
    EXPECT_EQ(Column("SELECT M_MEID FROM " + Quoted("MEIDBlock_P1") + " WHERE M_MEIDStat = 1").size(), 2u);
}

TEST_P(GetMeidTest, MissingPoolTableIsALookupFailure)
{
    char meid[16] = {};
    EXPECT_EQ(SQLGetMEID(meid, "NoSuchProduct"), SQLLIB_FREE_LOOKUP_FAILED);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_THAT(Boxes()[0], ::testing::StartsWith("Database Error / "));
    EXPECT_EQ(hdstmt, 0);
}

// The claim reads its candidates from the pool index, not the key over every taken row.
TEST_P(GetMeidTest, ClaimUsesThePoolIndex)
{
    AddPoolBlock(1, 3000, 2);
    AddPoolBlock(3001, 3010, 0);
    const bool sqlite = GetParam() == Backend::kSqlite;
    Run(sqlite ? "ANALYZE" : "ANALYZE " + Quoted("MEIDBlock_P1"));
    const std::vector<std::string> index =
        Column(sqlite ? "SELECT name FROM sqlite_master WHERE type = 'index' AND sql LIKE '%M_MEIDStat%'"
                      : "SELECT indexname FROM pg_indexes WHERE indexdef LIKE '%m_meidstat%'");
    ASSERT_EQ(index.size(), 1u);
    // SQLite reads the lowest free row, then marks it, in one write transaction.
    std::string claim =
        sqlite ? LowestFreeMeidQuery(Dialect::kSqlite, "P1") : ClaimLowestFreeStatement(Dialect::kPostgresql, "P1");
    claim.replace(claim.find('?'), 1, "'P1'");
    if (sqlite) claim.replace(claim.find('?'), 1, "''");
    const std::string plan = Plan(claim);
    EXPECT_THAT(plan, HasSubstr(index[0])) << plan;
    char meid[16] = {};
    ASSERT_EQ(SQLGetMEID(meid, "P1"), SQLLIB_OK);
    EXPECT_EQ(std::string(meid), Meid("A1000000", 3001));
}

class DuplicateTest : public PoolTest {};

TEST_P(DuplicateTest, InvalidMeidShowsAndSendsNothing)
{
    char meid[16] = "A100000000G001";
    char serial[20] = "SN1";
    ScriptedOdbc::statements.clear();
    EXPECT_EQ(SQLCheckDuplicate(meid, serial, "P1"), SQLLIB_INVALID_MEID);
    char shortMeid[16] = "A1000";
    EXPECT_EQ(SQLCheckDuplicate(shortMeid, serial, "P1"), SQLLIB_INVALID_MEID);
    EXPECT_THAT(Boxes(), IsEmpty());
    EXPECT_THAT(ScriptedOdbc::statements, IsEmpty());
    EXPECT_STREQ(meid, "A100000000G001");
}

struct DuplicateCase {
    const char* name;
    const char* storedSerial; // null: no production record
    const char* storedMeid;
    const char* readSerial;
    int result;
    const char* box;         // the Warning box's text; null for none
    const char* serialAfter; // ReadSN after the call
};

TEST_P(DuplicateTest, Cases)
{
    const std::string meid = Meid("A1000000", 1);
    const std::string other = Meid("A1000000", 2);
    const DuplicateCase cases[] = {
        {"neither recorded", nullptr, nullptr, " SN1 ", 0, nullptr, " SN1 "},
        {"recorded together", "SN1", meid.c_str(), "SN1", 1, "MEID = %M 在数据库中已经存在", "SN1"},
        {"stored serial with trailing blanks", "SN1   ", meid.c_str(), " SN1  ", 1, "MEID = %M 在数据库中已经存在",
         "SN1"},
        {"stored serial empty", "", meid.c_str(), "SN1", -1, "MEID = %M 重号\n 此MEID号码已经写入SN为 的手机中", "SN1"},
        {"MEID with another serial", "SN9", meid.c_str(), "SN1", -1,
         "MEID = %M 重号\n 此MEID号码已经写入SN为SN9的手机中", "SN1"},
        {"serial with its MEID found by serial", "SN1", meid.c_str(), "SN1", 1, "MEID = %M 在数据库中已经存在", "SN1"},
        {"serial with another MEID", "SN1", other.c_str(), "SN1", -2,
         "SN = SN1 重号\n 此SN号码已经写入MEID为%O的手机中", "SN1"},
    };
    for (const DuplicateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Run("DELETE FROM " + Quoted("Project_P1"));
        if (c.storedSerial != nullptr) AddProductionRecord(c.storedSerial, c.storedMeid);
        Boxes().clear();
        char buffer[16] = {};
        std::memcpy(buffer, meid.c_str(), 14); // fourteen digits: the check digit is added
        char serial[40] = {};
        std::strcpy(serial, c.readSerial);
        EXPECT_EQ(SQLCheckDuplicate(buffer, serial, "P1"), c.result);
        EXPECT_EQ(std::string(buffer), meid);
        EXPECT_STREQ(serial, c.serialAfter);
        if (c.box == nullptr) {
            EXPECT_THAT(Boxes(), IsEmpty());
        } else {
            std::string box =
                std::regex_replace(std::regex_replace(c.box, std::regex("%M"), meid), std::regex("%O"), other);
            EXPECT_THAT(Boxes(), ElementsAre("Warning / " + box));
        }
    }
}

// A caller may pass a serial number it cannot write (a constant): the buffer is written
// only when trimming changes it.
TEST_P(DuplicateTest, SerialNumberIsWrittenOnlyWhenTrimmingChangesIt)
{
    const std::string meid = Meid("A1000000", 1);
    AddProductionRecord("SN1", meid);
    for (const char* constant : {"SN1", "SN2", ""}) {
        SCOPED_TRACE(constant);
        char buffer[16] = {};
        std::memcpy(buffer, meid.c_str(), 14);
        EXPECT_EQ(SQLCheckDuplicate(buffer, const_cast<char*>(constant), "P1"),
                  constant == std::string("SN1") ? 1 : -1);
    }
}

// MEIDs are found in any letter case where older rows keep lower case, and taken in upper
// case; an MEID reserved for another handset counts as recorded with it.
TEST_P(DuplicateTest, LetterCaseAndReservations)
{
    const std::string meid = Meid("A1000000", 1);
    AddProductionRecord("SN1", "a" + meid.substr(1));
    char buffer[16] = "a100000000000";
    buffer[13] = '1';
    char serial[20] = "SN2";
    EXPECT_EQ(SQLCheckDuplicate(buffer, serial, "P1"), -1);
    EXPECT_EQ(std::string(buffer), meid);
    const std::string reserved = Meid("A1000000", 2);
    Run("INSERT INTO " + Quoted("MEIDReserve") + " (S_MEID, S_SN, S_Project) VALUES ('" + reserved + "', 'SN7', 'P1')");
    std::memcpy(buffer, reserved.c_str(), 15);
    EXPECT_EQ(SQLCheckDuplicate(buffer, serial, "P1"), -1);
    EXPECT_EQ(Boxes().back(), "Warning / MEID = " + reserved + " 重号\n 此MEID号码已经写入SN为SN7的手机中");
    char own[20] = "SN7";
    EXPECT_EQ(SQLCheckDuplicate(buffer, own, "P1"), 0) << "its own handset may take it";
}

// An MEID is one handset's on the whole line: another product's record of it, any
// product's reservation of it for another handset, and another product's pool row of it
// that is not free refuse it; a retest of the same handset of the same product takes it.
// The check reads the tables of every product the catalogue shows, the reservation tables
// of one product that databases kept before they shared one among them, and passes over
// tables of another layout.
TEST_P(DuplicateTest, LineWide)
{
    ASSERT_EQ(CreateTables("P2"), 0);
    Run("CREATE TABLE " + Quoted("MEIDReserve_P1") + " (S_MEID varchar(15) PRIMARY KEY, S_SN varchar(50))");
    Run("CREATE TABLE " + Quoted("MEIDReserve_P2") + " (S_MEID varchar(15) PRIMARY KEY, S_SN varchar(50))");
    Run("CREATE TABLE " + Quoted("Project_Older") + " (M_SN varchar(50) PRIMARY KEY)");
    Run("CREATE TABLE " + Quoted("MEIDBlock_Older") + " (M_MEID varchar(15) PRIMARY KEY)");
    const std::string meid = Meid("A1000000", 1);
    const std::string lower = "a" + meid.substr(1);
    const std::string other = Meid("A1000000", 2);
    auto record = [this](const char* product, const std::string& sn, const std::string& m) {
        return "INSERT INTO " + Quoted(std::string("Project_") + product) + " (M_SN, M_IMEIMEID) VALUES ('" + sn +
               "', '" + m + "')";
    };
    auto reserve = [this](const char* product, const std::string& sn, const std::string& m) {
        return "INSERT INTO " + Quoted("MEIDReserve") + " (S_MEID, S_SN, S_Project) VALUES ('" + m + "', '" + sn +
               "', '" + product + "')";
    };
    auto oldReserve = [this](const char* product, const std::string& sn, const std::string& m) {
        return "INSERT INTO " + Quoted(std::string("MEIDReserve_") + product) + " (S_MEID, S_SN) VALUES ('" + m +
               "', '" + sn + "')";
    };
    auto pool = [this](const char* product, const std::string& m, int status) {
        return "INSERT INTO " + Quoted(std::string("MEIDBlock_") + product) +
               " (M_Project, M_MEID, M_MEIDStat, M_SN) VALUES ('" + product + "', '" + m + "', " +
               std::to_string(status) + ", 'SN9')";
    };
    const struct {
        const char* name;
        std::vector<std::string> statements;
        int result;
    } cases[] = {
        {"recorded nowhere", {}, 0},
        {"recorded for the other product", {record("P2", "SN3", meid)}, -1},
        {"recorded for the other product with this handset", {record("P2", "SN1", meid)}, -1},
        {"recorded for the other product in lower case", {record("P2", "SN3", lower)}, -1},
        {"reserved for a handset of the other product", {reserve("P2", "SN3", meid)}, -1},
        {"reserved for this handset by the other product", {reserve("P2", "SN1", meid)}, -1},
        {"reserved for this handset", {reserve("P1", "SN1", meid)}, 0},
        {"reserved for another handset", {reserve("P1", "SN3", meid)}, -1},
        {"reserved in the other product's table of before", {oldReserve("P2", "SN1", meid)}, -1},
        {"reserved for this handset in the table of before", {oldReserve("P1", "SN1", meid)}, 0},
        {"reserved for another handset in the table of before", {oldReserve("P1", "SN3", meid)}, -1},
        {"taken from the other product's pool", {pool("P2", meid, 1)}, -1},
        {"produced in the other product's pool, lower case", {pool("P2", lower, 2)}, -1},
        {"in use already in the other product's pool", {pool("P2", meid, 9)}, -1},
        {"free in the other product's pool", {pool("P2", meid, 0)}, 0},
        {"taken from this product's pool (by this station)", {pool("P1", meid, 1)}, 0},
        {"retest of this handset, reserved elsewhere", {record("P1", "SN1", meid), reserve("P2", "SN3", meid)}, 1},
        {"retest of this handset, held by another product's pool", {record("P1", "SN1", meid), pool("P2", meid, 9)}, 1},
        {"recorded for this handset and the other product", {record("P1", "SN1", meid), record("P2", "SN3", meid)}, -1},
        {"this handset recorded for the other product with another MEID", {record("P2", "SN1", other)}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"Project_P1", "Project_P2", "MEIDReserve", "MEIDReserve_P1", "MEIDReserve_P2",
                                  "MEIDBlock_P1", "MEIDBlock_P2"})
            Run("DELETE FROM " + Quoted(table));
        for (const std::string& statement : c.statements) Run(statement);
        char buffer[16] = {};
        std::memcpy(buffer, meid.c_str(), 14);
        char serial[20] = "SN1";
        Boxes().clear();
        EXPECT_EQ(SQLCheckDuplicate(buffer, serial, "P1"), c.result);
        EXPECT_EQ(std::string(buffer), meid);
        if (c.result == -1) {
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_THAT(Boxes()[0], StartsWith("Warning / MEID = " + meid + " 重号\n 此MEID号码已经写入SN为"));
        }
    }
}

// An MEID whose manufacturer code is all letters has 256 letter-case forms, looked up in
// every other product's pool: with many products the lookups take more than one statement
// (SQL Server binds 2,100 parameters at most), and a row in the last product's pool is
// still found.
TEST_P(DuplicateTest, ManyProductsPoolsInMoreThanOneStatement)
{
    const std::string meid = Meid("ABCDEFAB", 1);
    std::string mixed = meid;
    for (std::size_t i = 0; i < 8; i += 2)
        mixed[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(mixed[i])));
    for (int p = 2; p <= 10; ++p) ASSERT_EQ(CreateTables(("P" + std::to_string(p)).c_str()), 0);
    Run("INSERT INTO " + Quoted("MEIDBlock_P9") + " (M_Project, M_MEID, M_MEIDStat) VALUES ('P9', '" + mixed + "', 2)");
    char buffer[16] = {};
    std::memcpy(buffer, meid.c_str(), 14);
    char serial[20] = "SN1";
    ScriptedOdbc::statements.clear();
    EXPECT_EQ(SQLCheckDuplicate(buffer, serial, "P1"), -1);
    EXPECT_GE(std::count_if(ScriptedOdbc::statements.begin(), ScriptedOdbc::statements.end(),
                            [](const std::string& s) { return s.find("UNION ALL") != std::string::npos; }),
              2);
}

// A line database keeps every product it ever had: with more products than SQLite takes
// SELECTs in one compound, the lookups still go in, and a row in the last pool is found.
TEST_P(DuplicateTest, MoreProductsThanOneStatementTakes)
{
    const std::string meid = Meid("A1000000", 1);
    constexpr int kProducts = 260; // two lookups each: more than 500
    for (int p = 2; p <= kProducts; ++p) ASSERT_EQ(CreateTables(("P" + std::to_string(p)).c_str()), 0);
    Run("INSERT INTO " + Quoted("MEIDBlock_P" + std::to_string(kProducts)) +
        " (M_Project, M_MEID, M_MEIDStat) VALUES ('P', '" + meid + "', 2)");
    char buffer[16] = {};
    std::memcpy(buffer, meid.c_str(), 14);
    char serial[20] = "SN1";
    EXPECT_EQ(SQLCheckDuplicate(buffer, serial, "P1"), -1);
    std::memcpy(buffer, Meid("A1000000", 2).c_str(), 14);
    EXPECT_EQ(SQLCheckDuplicate(buffer, serial, "P1"), 0);
}

class StatusTest : public PoolTest {};

TEST_P(StatusTest, OlderLowerCaseRowsAreMarkedAndReworked)
{
    const std::string meid = Meid("A1000000", 1);
    const std::string lower = "a" + meid.substr(1);
    AddPoolRow(lower, 1);
    AddProductionRecord("SN1", lower);
    const std::string other = Meid("A1000000", 2);
    Run("INSERT INTO " + Quoted("MEIDReserve") + " (S_MEID, S_SN, S_Project) VALUES ('" + meid + "', 'SN1', 'P1')");
    Run("INSERT INTO " + Quoted("MEIDReserve") + " (S_MEID, S_SN, S_Project) VALUES ('" + other + "', 'SN1', 'P2')");
    Run("CREATE TABLE " + Quoted("MEIDReserve_P1") + " (S_MEID varchar(15) PRIMARY KEY, S_SN varchar(50))");
    Run("INSERT INTO " + Quoted("MEIDReserve_P1") + " (S_MEID, S_SN) VALUES ('" + meid + "', 'SN1')");
    char buffer[16] = {};
    std::memcpy(buffer, meid.c_str(), 15);
    ASSERT_EQ(SQLSubmitMEID(buffer, "P1"), SQLLIB_OK);
    EXPECT_THAT(PoolRows(), ElementsAre(lower + " 2"));
    ASSERT_EQ(SQLReworkMEID(meid.c_str(), "P1"), SQLLIB_OK);
    ASSERT_EQ(SQLReworkMEID(other.c_str(), "P1"), SQLLIB_OK);
    EXPECT_THAT(PoolRows(), ElementsAre(lower + " 0"));
    EXPECT_THAT(Column("SELECT M_SN FROM " + Quoted("Project_P1")), IsEmpty());
    EXPECT_THAT(Column("SELECT S_MEID FROM " + Quoted("MEIDReserve")), ElementsAre(other)) << "another product's stays";
    EXPECT_THAT(Column("SELECT S_SN FROM " + Quoted("MEIDReserve_P1")), IsEmpty());
}

TEST_P(StatusTest, SubmitMarksProducedWithTheTime)
{
    const std::string meid = Meid("A1000000", 1);
    AddPoolRow(meid, 1);
    char buffer[16] = {};
    std::memcpy(buffer, meid.c_str(), 14);
    ASSERT_EQ(SQLSubmitMEID(buffer, "P1"), SQLLIB_OK);
    EXPECT_EQ(std::string(buffer), meid);
    EXPECT_THAT(PoolRows(), ElementsAre(meid + " 2"));
    auto dates = Column("SELECT M_ProductDate FROM " + Quoted("MEIDBlock_P1"));
    ASSERT_EQ(dates.size(), 1u);
    EXPECT_TRUE(std::regex_match(dates[0], std::regex(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d)"))) << dates[0];
    EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_P(StatusTest, ReworkFreesAndDeletesTheProductionRecords)
{
    const std::string taken = Meid("A1000000", 1);
    const std::string free = Meid("A1000000", 2);
    AddPoolRow(taken, 2);
    AddPoolRow(free, 0);
    AddProductionRecord("SN1", taken);
    AddProductionRecord("SN2", free);
    AddProductionRecord("SN3", free);
    ASSERT_EQ(SQLReworkMEID(taken.substr(0, 14).c_str(), "P1"), SQLLIB_OK);
    ASSERT_EQ(SQLReworkMEID(free.c_str(), "P1"), SQLLIB_OK) << "a free MEID: no pool row changes";
    EXPECT_THAT(PoolRows(), ElementsAre(taken + " 0", free + " 0"));
    EXPECT_THAT(Column("SELECT M_SN FROM " + Quoted("Project_P1")), IsEmpty());
    char meid[16] = {};
    ASSERT_EQ(SQLGetMEID(meid, "P1"), SQLLIB_OK) << "handed out again";
    EXPECT_EQ(std::string(meid), taken);
    EXPECT_THAT(Boxes(), IsEmpty());
}

class AllocateTest : public PoolTest {
protected:
    int Allocate(int first, int last, const char* project = "P1", const char* order = "WO1")
    {
        char start[16] = {};
        char end[16] = {};
        std::memcpy(start, Meid("A1000000", first).c_str(), 14);
        std::memcpy(end, Meid("A1000000", last).c_str(), 14);
        return SQLAllocateMEID(start, end, project, order);
    }
    std::vector<std::string> Blocks()
    {
        std::string text = GetParam() == Backend::kSqlite
                               ? "M_WO || ' ' || M_StartMEID || ' ' || M_EndMEID || ' ' || M_Quantity"
                               : "M_WO || ' ' || M_StartMEID || ' ' || M_EndMEID || ' ' || CAST(M_Quantity AS varchar)";
        return Column("SELECT " + text + " FROM " + Quoted("BlockInfo") + " ORDER BY M_StartMEID");
    }
};

TEST_P(AllocateTest, SixteenRowBlock)
{
    char start[16] = "A1000000000001";
    char end[16] = "A100000000001";
    end[13] = '0'; // A1000000000010, fourteen characters
    ASSERT_EQ(SQLAllocateMEID(start, end, "P1", "WO1"), SQLLIB_OK) << (Boxes().empty() ? "" : Boxes()[0]);
    EXPECT_STREQ(start, "A10000000000012");
    EXPECT_STREQ(end, "A10000000000103");
    auto rows = PoolRows();
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[0], "A10000000000012 0");
    EXPECT_EQ(rows[8], "A10000000000091 0");
    EXPECT_EQ(rows[14], "A100000000000F5 0");
    EXPECT_EQ(rows[15], "A10000000000103 0");
    EXPECT_THAT(Blocks(), ElementsAre("WO1 A10000000000012 A10000000000103 16"));
    auto times = Column("SELECT DISTINCT M_AllocatedTime FROM " + Quoted("MEIDBlock_P1"));
    ASSERT_EQ(times.size(), 1u) << "one time for the whole block";
    EXPECT_EQ(Column("SELECT M_AllocatedTime FROM " + Quoted("BlockInfo")), times);
    EXPECT_THAT(Column("SELECT DISTINCT M_Project FROM " + Quoted("MEIDBlock_P1")), ElementsAre("P1"));
    EXPECT_STREQ(MEIDtableField.M_MEID, "A10000000000103");
    EXPECT_STREQ(MEIDtableField.M_Project, "P1");
    EXPECT_EQ(MEIDtableField.M_MEIDStat, 0);
    EXPECT_EQ(std::string(MEIDtableField.M_AllocatedTime), times[0]);
    EXPECT_THAT(Boxes(), IsEmpty());
}

// The database makes a block's MEIDs from their serials: every row must be its serial's
// MEID, check digit and all, whatever digit stands at each place of the serial and of the
// manufacturer code.
TEST_P(AllocateTest, EveryRowIsTheMeidOfItsSerial)
{
    struct Range {
        const char* code;
        int first;
        int last;
    };
    std::vector<Range> ranges = {
        {"A1000000", 0, 0xFFFF}, {"FEDCBA98", 0xFFFFF0, 0xFFFFFF}, {"01234567", 0x89ABC3, 0x89ABE5}};
    for (int k = 1; k < 16; ++k) ranges.push_back({"A1000000", k * 0x110000, k * 0x110000 + 0xF});
    std::vector<std::string> expected;
    for (const Range& r : ranges) {
        char start[16] = {};
        char end[16] = {};
        std::memcpy(start, Meid(r.code, r.first).c_str(), 14);
        std::memcpy(end, Meid(r.code, r.last).c_str(), 14);
        ASSERT_EQ(SQLAllocateMEID(start, end, "P1", "WO1"), SQLLIB_OK) << r.code << ' ' << r.first;
        for (int n = r.first; n <= r.last; ++n) expected.push_back(Meid(r.code, n) + " 0");
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> rows = PoolRows();
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(rows.size(), expected.size());
    EXPECT_TRUE(rows == expected) << "first difference: "
                                  << *std::mismatch(rows.begin(), rows.end(), expected.begin()).first;
}

TEST_P(AllocateTest, OverlapsWithThePool)
{
    ASSERT_EQ(Allocate(0x100, 0x1FF), SQLLIB_OK);
    EXPECT_EQ(Allocate(0x180, 0x280), SQLLIB_FAILED);
    EXPECT_THAT(Boxes(), ElementsAre("提示 / 有一部分MEID号已经分配过了"));
    EXPECT_EQ(PoolRows().size(), 0x100u);
    Boxes().clear();
    EXPECT_EQ(Allocate(0x200, 0x280), SQLLIB_OK);
    EXPECT_EQ(PoolRows().size(), 0x181u);
    EXPECT_THAT(Boxes(), IsEmpty());
}

// A block typed in lower case enters the pool in upper case, and the overlap test sees a
// block of either case, also one an older allocation kept in lower case.
TEST_P(AllocateTest, LetterCaseOfABlockNeverMakesItsMeidsTwice)
{
    char start[16] = "a1000000000100";
    char end[16] = "a1000000000103";
    ASSERT_EQ(SQLAllocateMEID(start, end, "P1", "WO1"), SQLLIB_OK);
    EXPECT_EQ(std::string(start), Meid("A1000000", 0x100));
    EXPECT_THAT(PoolRows(), ElementsAre(Meid("A1000000", 0x100) + " 0", Meid("A1000000", 0x101) + " 0",
                                        Meid("A1000000", 0x102) + " 0", Meid("A1000000", 0x103) + " 0"));
    EXPECT_EQ(Allocate(0x100, 0x103), SQLLIB_FAILED);
    Run("DELETE FROM " + Quoted("MEIDBlock_P1"));
    AddPoolRow("a" + Meid("A1000000", 0x101).substr(1), 0);
    AddPoolRow("a" + Meid("A1000000", 0x102).substr(1), 0);
    EXPECT_EQ(Allocate(0x100, 0x103), SQLLIB_FAILED);
    EXPECT_EQ(PoolRows().size(), 2u);
}

// A block enclosing the pool is refused before anything is written: no rows of it are
// left in the pool without a block record.
TEST_P(AllocateTest, EnclosingBlockIsRefusedAndWritesNothing)
{
    ASSERT_EQ(Allocate(0x100, 0x1FF), SQLLIB_OK);
    Run("UPDATE " + Quoted("MEIDBlock_P1") + " SET M_MEIDStat = 2");
    EXPECT_EQ(Allocate(0x000, 0x3FF, "P1", "WO2"), SQLLIB_FAILED);
    EXPECT_THAT(Boxes(), ElementsAre("提示 / 有一部分MEID号已经分配过了"));
    EXPECT_EQ(PoolRows().size(), 0x100u);
    EXPECT_EQ(Blocks().size(), 1u);
    // Between two blocks, with no MEID of either, is no overlap.
    ASSERT_EQ(Allocate(0x300, 0x3FF), SQLLIB_OK);
    Boxes().clear();
    EXPECT_EQ(Allocate(0x200, 0x2FF), SQLLIB_OK);
    EXPECT_THAT(Boxes(), IsEmpty());
}

// An MEID is one handset's whatever the product and the letter case: a block with an
// MEID of any product's pool, in either case, is refused with the overlap's box and
// result, and nothing is written.
TEST_P(AllocateTest, OverlapWithAnyProductsPoolInEitherCase)
{
    ASSERT_EQ(CreateTables("P2"), SQLLIB_OK);
    ASSERT_EQ(Allocate(0x100, 0x1FF, "P2", "WO2"), SQLLIB_OK);
    Run("INSERT INTO " + Quoted("MEIDBlock_P2") + " (M_Project, M_MEID, M_MEIDStat) VALUES ('P2', '" +
        Meid("a1b00000", 0x10) + "', 0)");
    struct Case {
        const char* start;
        const char* end;
    } cases[] = {
        {"A1000000000180", "A1000000000280"}, // P2's block, upper case
        {"a1000000000180", "a1000000000280"}, // its lower-case twin
        {"a1000000000000", "a1000000000100"}, // its first MEID only
        {"A1B00000000000", "A1B000000000FF"}, // a lower-case row of another program
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Boxes().clear();
        char start[16] = {};
        char end[16] = {};
        std::memcpy(start, c.start, 14);
        std::memcpy(end, c.end, 14);
        EXPECT_EQ(SQLAllocateMEID(start, end, "P1", "WO1"), SQLLIB_FAILED);
        EXPECT_THAT(Boxes(), ElementsAre("提示 / 有一部分MEID号已经分配过了"));
        EXPECT_THAT(PoolRows(), IsEmpty());
        EXPECT_EQ(Blocks().size(), 1u);
    }
    // A block given in lower case goes in in upper case, so that its twin is seen.
    char start[16] = "a1000000000200";
    char end[16] = "a1000000000201";
    EXPECT_EQ(SQLAllocateMEID(start, end, "P1", "WO1"), SQLLIB_OK);
    EXPECT_THAT(PoolRows(), ElementsAre(Meid("A1000000", 0x200) + " 0", Meid("A1000000", 0x201) + " 0"));
    EXPECT_EQ(Blocks().back(), "WO1 " + Meid("A1000000", 0x200) + " " + Meid("A1000000", 0x201) + " 2");
}

// The block record is made with the first rows and grows with each batch, in one
// transaction with them: a block stopped halfway is recorded as far as it came, and the
// same call again completes it.
TEST_P(AllocateTest, PartialBlockIsRecordedAsFarAsItCameAndCompletedByTheSameCall)
{
    // Stopped after its first part: the call is made as the tool makes it when
    // interrupted, on the block's first part.
    ASSERT_EQ(Allocate(0x0000, 0x07CF), SQLLIB_OK);
    EXPECT_THAT(Blocks(), ElementsAre("WO1 " + Meid("A1000000", 0) + " " + Meid("A1000000", 0x7CF) + " 2000"));
    const auto time = Column("SELECT M_AllocatedTime FROM " + Quoted("BlockInfo"));
    EXPECT_EQ(Allocate(0x0000, 0x0BB7, "P1", "WO2"), SQLLIB_FAILED) << "another work order's block overlaps it";
    ASSERT_EQ(Allocate(0x0000, 0x0BB7), SQLLIB_OK);
    EXPECT_THAT(Blocks(), ElementsAre("WO1 " + Meid("A1000000", 0) + " " + Meid("A1000000", 0xBB7) + " 3000"));
    EXPECT_EQ(PoolRows().size(), 3000u);
    EXPECT_EQ(Column("SELECT DISTINCT M_AllocatedTime FROM " + Quoted("MEIDBlock_P1")), time) << "one block, one time";
    Boxes().clear();
    EXPECT_EQ(Allocate(0x0000, 0x0BB7), SQLLIB_FAILED) << "a whole block is not allocated twice";
    EXPECT_THAT(Boxes(), ElementsAre("提示 / 有一部分MEID号已经分配过了"));

    // An insert that fails (here the database refuses one MEID) leaves the rows before it
    // in the pool and recorded, names that MEID, and the same call completes the block
    // once it can.
    const std::string refused = Meid("A1000000", 0x1500);
    if (GetParam() == Backend::kSqlite)
        Run("CREATE TRIGGER refuse BEFORE INSERT ON \"MEIDBlock_P1\" WHEN NEW.M_MEID = '" + refused +
            "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    else Run("ALTER TABLE \"MEIDBlock_P1\" ADD CONSTRAINT refuse CHECK (M_MEID <> '" + refused + "')");
    Boxes().clear();
    EXPECT_EQ(Allocate(0x1000, 0x1FFF, "P1", "WO3"), SQLLIB_INSERT_FAILED);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1], "Note / 插入MEID: " + refused + "出错");
    EXPECT_EQ(Blocks().back(), "WO3 " + Meid("A1000000", 0x1000) + " " + Meid("A1000000", 0x14FF) + " 1280");
    EXPECT_EQ(PoolRows().size(), 3000u + 1280u);
    Run(GetParam() == Backend::kSqlite ? "DROP TRIGGER refuse" : "ALTER TABLE \"MEIDBlock_P1\" DROP CONSTRAINT refuse");
    Boxes().clear();
    EXPECT_EQ(Allocate(0x1000, 0x1FFF, "P1", "WO3"), SQLLIB_OK);
    EXPECT_EQ(Blocks().back(), "WO3 " + Meid("A1000000", 0x1000) + " " + Meid("A1000000", 0x1FFF) + " 4096");
    EXPECT_EQ(PoolRows().size(), 3000u + 4096u);
    EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_P(AllocateTest, ReversedBlockRecordsItsQuantityOnly)
{
    ASSERT_EQ(Allocate(0x20, 0x10), SQLLIB_OK);
    EXPECT_THAT(PoolRows(), IsEmpty());
    EXPECT_THAT(Blocks(), ElementsAre("WO1 " + Meid("A1000000", 0x20) + " " + Meid("A1000000", 0x10) + " -15"));
}

TEST_P(AllocateTest, RefusedBlocksWriteNothing)
{
    char start[16] = "A100000000G001";
    char end[16] = "A1000000000010";
    EXPECT_EQ(SQLAllocateMEID(start, end, "P1", "WO1"), SQLLIB_INVALID_MEID);
    char otherPrefix[16] = "A2000000000010";
    char begin[16] = "A1000000000001";
    EXPECT_EQ(SQLAllocateMEID(begin, otherPrefix, "P1", "WO1"), SQLLIB_BLOCK_PREFIX_DIFFERS);
    EXPECT_THAT(Boxes(), IsEmpty());
    EXPECT_EQ(Allocate(1, 2, "P1", "WO456789012"), SQLLIB_INSERT_FAILED) << "work order of 11 characters";
    const std::string longName(32, 'L');
    Boxes().clear();
    EXPECT_EQ(Allocate(1, 2, longName.c_str(), "WO1"), SQLLIB_INSERT_FAILED) << "product name of 32 characters";
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_THAT(Boxes()[0], HasSubstr("The product name \"" + longName + "\" has 32 characters, more than 31"));
    EXPECT_EQ(Allocate(1, 2, "P1", "WO4567890"), SQLLIB_OK) << "of 10";
    EXPECT_EQ(Blocks().size(), 1u);
    EXPECT_EQ(PoolRows().size(), 2u);
}

// A big block allocated in many steps, as the pool tool does: PostgreSQL's pool is
// analysed when it has no statistics and when a step at least doubles it, not at every
// step.
TEST_P(AllocateTest, PoolIsAnalysedWhenItHasNoStatisticsOrDoubles)
{
    if (GetParam() != Backend::kPostgresql) GTEST_SKIP() << "PostgreSQL's planner statistics";
    // The rows the statistics count, which only an ANALYZE (or a vacuum) sets.
    const auto counted = [&] {
        return Column("SELECT CAST(reltuples AS varchar) FROM pg_class WHERE relname = 'MEIDBlock_P1'");
    };
    Run("ALTER TABLE " + Quoted("MEIDBlock_P1") + " SET (autovacuum_enabled = false)"); // none but ours
    ASSERT_EQ(Allocate(1, 100), SQLLIB_OK);
    EXPECT_THAT(counted(), ElementsAre("100")) << "no statistics before";
    for (int last = 200; last <= 1000; last += 100) ASSERT_EQ(Allocate(1, last), SQLLIB_OK);
    EXPECT_THAT(counted(), ElementsAre("200")) << "the step from 100 to 200 doubled it, no later one";
    ASSERT_EQ(Allocate(1001, 3000), SQLLIB_OK);
    EXPECT_THAT(counted(), ElementsAre("3000"));
}

TEST_P(AllocateTest, NewPoolTableGetsItsIndexAnOldOneNone)
{
    const std::string indexes =
        GetParam() == Backend::kSqlite
            ? "SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND sql LIKE '%M_MEIDStat%'"
            : "SELECT tablename FROM pg_indexes WHERE indexdef LIKE '%m_meidstat%'";
    EXPECT_THAT(Column(indexes), ElementsAre("MEIDBlock_P1"));
    Run("CREATE TABLE " + Quoted("MEIDBlock_Old") + " (M_Project varchar(36), M_MEID varchar(15), M_MEIDStat int)");
    ASSERT_EQ(SQL_CreateTable("Old"), SQLLIB_OK);
    ASSERT_EQ(SQL_CreateTable("P1"), SQLLIB_OK);
    EXPECT_THAT(Column(indexes), ElementsAre("MEIDBlock_P1"));
}

// The duplicate check's lookup of an MEID's records goes through the index, also in a
// production table made before the index (it gets it with the tables).
TEST_P(AllocateTest, RecordsOfAnMeidAreFoundByIndex)
{
    Run("CREATE TABLE " + Quoted("Project_Old") + " (M_SN varchar(50) PRIMARY KEY, M_IMEIMEID varchar(15))");
    ASSERT_EQ(SQL_CreateTable("Old"), SQLLIB_OK);
    // A table this small is read whole where the server may choose.
    if (GetParam() == Backend::kPostgresql) Run("SET enable_seqscan = off");
    for (const std::string product : {"P1", "Old"}) {
        SCOPED_TRACE(product);
        std::string query = RecordLookup(GetParam() == Backend::kSqlite ? Dialect::kSqlite : Dialect::kPostgresql,
                                         "Project_" + product, false);
        query.replace(query.find('?'), 1, "'" + Meid("A1000000", 1) + "'");
        const std::string plan = Plan(query);
        EXPECT_THAT(plan, HasSubstr("RecordMEID_" + product)) << plan;
    }
    if (GetParam() == Backend::kPostgresql) Run("RESET enable_seqscan");
    ASSERT_EQ(SQL_CreateTable("Old"), SQLLIB_OK) << "an index found already is kept";
}

// The line lookups of the duplicate check read each product's tables through their
// indexes: the records by MEID, the reservations and the other pools by their keys, the
// serial number by its key; no table is read whole, however many handsets the products hold.
TEST_P(AllocateTest, LineLookupsGoThroughTheIndexes)
{
    ASSERT_EQ(SQL_CreateTable("P2"), SQLLIB_OK);
    const Dialect dialect = GetParam() == Backend::kSqlite ? Dialect::kSqlite : Dialect::kPostgresql;
    const std::string meid = "'" + Meid("A1000000", 1) + "'";
    std::string query = RecordLookup(dialect, "Project_P1", false) + " UNION ALL " +
                        RecordLookup(dialect, "Project_P2", true) + " UNION ALL " + ReservationLookup(dialect) +
                        " UNION ALL " + PoolRowLookup(dialect, "MEIDBlock_P2", 2) + " UNION ALL " +
                        SerialLookup(dialect, "Project_P1");
    for (const std::string& value :
         std::vector<std::string>{meid, meid, "'P1'", meid, meid, "'a" + meid.substr(2), "'SN1'"})
        query.replace(query.find('?'), 1, value);
    if (GetParam() == Backend::kPostgresql) Run("SET enable_seqscan = off");
    const std::string plan = Plan(query);
    if (GetParam() == Backend::kPostgresql) Run("RESET enable_seqscan");
    for (const char* index : {"RecordMEID_P1", "RecordMEID_P2"}) EXPECT_THAT(plan, HasSubstr(index)) << plan;
    EXPECT_THAT(plan, Not(HasSubstr(GetParam() == Backend::kSqlite ? "SCAN " : "Seq Scan"))) << plan;
}

// Every pool operation with the Nth call of the database layer failing, for every N up to
// the first run that needs no more calls: no statement is left open, and a failure code
// comes with a box.
TEST_P(AllocateTest, LayerFailuresLeaveNoStatementOpen)
{
    struct Operation {
        const char* name;
        int (*run)();
    };
    static const Operation operations[] = {
        {"SQLGetMEID",
         [] {
             char m[16] = {};
             return SQLGetMEID(m, "P1");
         }},
        {"SQLCheckDuplicate",
         [] {
             char m[16] = "A1000000000001", s[8] = "SN1";
             return SQLCheckDuplicate(m, s, "P1");
         }},
        {"SQLSubmitMEID",
         [] {
             char m[16] = "A1000000000001";
             return SQLSubmitMEID(m, "P1");
         }},
        {"SQLReworkMEID", [] { return SQLReworkMEID("A1000000000001", "P1"); }},
        {"SQLAllocateMEID",
         [] {
             char a[16] = "A1000000000201", b[16] = "A1000000000202";
             return SQLAllocateMEID(a, b, "P1", "W");
         }},
        {"SQL_GetMEIDBlockFromSQL",
         [] {
             MEIDBlockRecord r;
             int n = 0;
             return SQL_GetMEIDBlockFromSQL("P1", "", &r, 1, &n);
         }},
    };
    AddPoolBlock(1, 3, 0);
    AddProductionRecord("SN2", Meid("A1000000", 2));
    for (const Operation& op : operations) {
        int n = 1;
        for (; n < 100; ++n) {
            SCOPED_TRACE(std::string(op.name) + " failing at call " + std::to_string(n));
            Boxes().clear();
            ScriptedOdbc::FailCall(n);
            int result = op.run();
            int calls = ScriptedOdbc::calls;
            ScriptedOdbc::FailCall(0);
            EXPECT_EQ(ScriptedOdbc::openStatements, KeptStatements());
            EXPECT_EQ(hdstmt, 0);
            if (result != 0 && result != 1) {
                EXPECT_FALSE(Boxes().empty()) << result;
            }
            if (calls < n) break;
        }
        EXPECT_GT(n, 1) << op.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, GetMeidTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql),
                         BackendName);
INSTANTIATE_TEST_SUITE_P(Databases, DuplicateTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql),
                         BackendName);
INSTANTIATE_TEST_SUITE_P(Databases, StatusTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql), BackendName);
INSTANTIATE_TEST_SUITE_P(Databases, AllocateTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql),
                         BackendName);

} // namespace
