// The database write modes in the running station, driven as an operator would, against
// the simulated handset and supply and a real database (an SQLite file, and the test
// PostgreSQL server named by MEID_TEST_POSTGRESQL). Each test has a product of its own,
// so tests running side by side on one server meet in no table.
#include "station_fixture.h"

#include "database_records.h"
#include "main_window.h"
#include "meid_panels.h"
#include "meid_text.h"
#include "panel.h"
#include "panel_widgets.h"
#include "sql_quoting.h"
#include "sqllib.h"
#include "station_database.h"
#include "station_statements.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The fifteen characters of an MEID of fourteen digits.
std::string Meid15(const std::string& meid)
{
    return meid + Meid::FromText(meid).value().CheckDigit();
}

std::string UniqueProduct()
{
    static int count = 0;
    return "T" + std::to_string(getpid()) + "_" + std::to_string(++count);
}

// The write mode's rows: from the first with text first up to the station's flags row
// (not included), each as "text|PASS".
std::vector<std::string> ModeRows(const std::vector<TableRow>& table, const std::string& first)
{
    std::vector<std::string> rows;
    bool on = false;
    for (const TableRow& row : table) {
        if (row.text == "Write process ctrl" || row.text == "写流程控制信息") break;
        on = on || row.text == first;
        if (on) rows.push_back(row.text + "|" + row.result);
    }
    return rows;
}

class DatabaseWriteTest : public ::testing::TestWithParam<Backend> {
protected:
    DatabaseWriteTest() : bench_("66309D", UniqueProduct()) {}

    void SetUp() override
    {
        const SetUpLock lock;
        PrepareStationDatabase(GetParam(), database_);
        if (HasFatalFailure() || IsSkipped()) return;
        StationFolder& station = bench_.Station();
        station.Set("ConnectServer", "1");
        station.Set("AutoAllocateMEID", "1");
        station.SetCommon("LabelPrinter", "file:" + LabelFile());
        station.SetProductLine("ServerName", database_.server);
        station.SetProductLine("UserID", database_.user);
        station.SetProductLine("Password", database_.password);
        WriteTextFile(bench_.ProgramDir() / "config" / Product() / ("label_" + Product() + ".txt"), "<MEIDC>|<SN>\r\n");
        Connect();
        ASSERT_EQ(SQL_CreateTable(Product().c_str()), SQLLIB_OK);
        SQLDisConnect();
        // The database made already by an earlier test has had its box.
        setUpBoxes_ = bench_.Messages().size();
    }

    // The boxes the station showed.
    std::vector<Message> Boxes() const
    {
        return {bench_.Messages().begin() + static_cast<std::ptrdiff_t>(setUpBoxes_), bench_.Messages().end()};
    }

    // The handset's MEID; "none" for a handset never written.
    std::string InHandset() { return bench_.Handset().Meid().value_or("none"); }

    const std::string& Product() { return bench_.Station().Product(); }
    std::string LabelFile() const { return (bench_.ProgramDir() / "label.out").string(); }
    bool Sqlite() const { return GetParam() == Backend::kSqlite; }
    std::string Table(const std::string& base)
    {
        return QuoteIdentifier(Sqlite() ? Dialect::kSqlite : Dialect::kPostgresql, base + Product());
    }

    void Connect()
    {
        ASSERT_EQ(SQLConnect(database_.server.c_str(), "REVEZA", database_.user.c_str(), database_.password.c_str()),
                  SQLLIB_OK);
    }

    // Runs statements on the database outside the station.
    void Run(const std::vector<std::string>& statements)
    {
        Connect();
        for (const std::string& s : statements) EXPECT_EQ(SQL_RunSQLInstance(s.c_str()), SQLLIB_OK) << s;
        SQLDisConnect();
    }

    void RunStation(const ValuedStatement& statement)
    {
        Connect();
        EXPECT_EQ(RunValuedStatement(statement), 0) << statement.text;
        SQLDisConnect();
    }

    void AllocatePool(const std::string& first, const std::string& last)
    {
        char start[16] = {};
        char end[16] = {};
        first.copy(start, 14);
        last.copy(end, 14);
        Connect();
        EXPECT_EQ(SQLAllocateMEID(start, end, Product().c_str(), "WO1"), SQLLIB_OK);
        SQLDisConnect();
    }

    // The lowest free MEID, taken as a station takes it; empty when none was.
    std::string TakeLowest()
    {
        Connect();
        char taken[16] = {};
        const int result = SQLGetMEID(taken, Product().c_str());
        SQLDisConnect();
        return result == SQLLIB_OK ? taken : "";
    }

    void Record(const std::string& meid15, const std::string& sn)
    {
        Run({"INSERT INTO " + Table("Project_") + " (M_IMEIMEID, M_SN) VALUES (" + TextLiteral(meid15) + ", " +
             TextLiteral(sn) + ")"});
    }

    // The pool row of an MEID of fourteen digits; nullopt when the pool lacks it.
    std::optional<MEIDBlockRecord> PoolRow(const std::string& meid)
    {
        Connect();
        MEIDBlockRecord row{};
        int n = 0;
        const std::string where = "WHERE M_MEID = " + TextLiteral(Meid15(meid));
        EXPECT_EQ(SQL_GetMEIDBlockFromSQL(Product().c_str(), where.c_str(), &row, 1, &n), SQLLIB_OK);
        SQLDisConnect();
        return n == 1 ? std::optional<MEIDBlockRecord>(row) : std::nullopt;
    }

    // The pool status of an MEID of fourteen digits; nullopt when the pool lacks it.
    std::optional<int> Status(const std::string& meid)
    {
        const auto row = PoolRow(meid);
        return row ? std::optional<int>(row->MEIDStat) : std::nullopt;
    }

    // The pool status of an MEID and the serial number its row names, as "status|SN";
    // "none" when the pool lacks it.
    std::string StatusAndSn(const std::string& meid)
    {
        const auto row = PoolRow(meid);
        return row ? std::to_string(row->MEIDStat) + "|" + row->M_SN : "none";
    }

    // Pool rows stored as older stations left them: the MEID text as given (lower case
    // included) with its status.
    void AddOldPoolRow(const std::string& meid15, int status)
    {
        Run({"INSERT INTO " + Table("MEIDBlock_") + " (M_Project, M_MEID, M_MEIDStat) VALUES (" +
             TextLiteral(Product()) + ", " + TextLiteral(meid15) + ", " + std::to_string(status) + ")"});
    }

    // Another empty handset, its serial number ending in last.
    void NewHandset(std::uint8_t last)
    {
        bench_.Handset().EraseItem(1943);
        bench_.Handset().SetSerialNumber({1, 2, 10, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, last});
    }

    void ClickPrintLabel() { QTest::mouseClick(CtrlWidget(Mainhandle(), MainPanel::kPrintLabel), Qt::LeftButton); }

    // The production records as "MEID15|SN", in MEID order.
    std::vector<std::string> Records()
    {
        Connect();
        std::vector<std::string> found;
        int n = 1;
        for (int i = 1; i <= n; ++i) {
            ProjectRecord row{};
            EXPECT_EQ(SQL_GetProjectFromSQL(Product().c_str(), "ORDER BY M_IMEIMEID, M_SN", &row, i, &n), SQLLIB_OK);
            if (n == 0) break;
            // The record's MEID field holds fourteen characters; the label shows all fifteen.
            found.push_back(Meid15(row.M_IMEIMEID) + "|" + row.M_SN);
        }
        SQLDisConnect();
        return found;
    }

    // The number of rows of a query's FROM and WHERE part, read through the block query.
    int Count(const std::string& fromWhere)
    {
        Connect();
        MEIDBlockInfoRecord row{};
        int n = -1;
        const std::string condition =
            "WHERE 1 = 0 UNION ALL SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM " + fromWhere;
        EXPECT_EQ(SQL_GetMEIDBlockInfoFromSQL(condition.c_str(), &row, 1, &n), SQLLIB_OK);
        SQLDisConnect();
        return n;
    }

    int ReworkTables()
    {
        const std::string name = TextLiteral("Rework_" + Product());
        return Count(Sqlite() ? "sqlite_master WHERE type = 'table' AND name = " + name
                              : "information_schema.tables WHERE table_name = " + name);
    }

    void MakeReworkTable() { Run({"CREATE TABLE " + Table("Rework_") + " (R_Value varchar(15), R_Status int)"}); }

    void AddReworkRow(const std::string& meid15, int status)
    {
        Run({"INSERT INTO " + Table("Rework_") + " (R_Value, R_Status) VALUES (" + TextLiteral(meid15) + ", " +
             std::to_string(status) + ")"});
    }

    int ReworkRows(const std::string& meid15, int status)
    {
        return Count(Table("Rework_") + " WHERE R_Value = " + TextLiteral(meid15) +
                     " AND R_Status = " + std::to_string(status));
    }

    // One press of Start; the rows of the write mode on, from its first row's text.
    std::vector<std::string> StartCycle(const std::string& firstRow)
    {
        bench_.ClickStart();
        verdicts_.push_back(bench_.Verdict());
        return ModeRows(bench_.Table(), firstRow);
    }

    // One press of Start with a fault of the handset once it has answered the MEID write;
    // the rows from the write row on.
    std::vector<std::string> StartCycleAfterWrite(const std::function<void()>& fault)
    {
        bench_.Handset().AfterWriteOf(1943, fault);
        bench_.ClickStart();
        verdicts_.push_back(bench_.Verdict());
        const auto table = bench_.Table();
        std::string first;
        for (const TableRow& row : table)
            if (row.text.starts_with("Write MEID: ")) first = row.text;
        return ModeRows(table, first);
    }

    // Scanned mode: the MEID typed and Enter.
    std::vector<std::string> ScanCycle(const std::string& meid, const std::string& firstRow)
    {
        bench_.TypeMeid(meid);
        bench_.PressEnter();
        verdicts_.push_back(bench_.Verdict());
        return ModeRows(bench_.Table(), firstRow);
    }

    StationBench bench_;
    StationDatabase database_;
    std::vector<std::string> verdicts_;
    std::size_t setUpBoxes_ = 0;
};

const std::string kSn = "12AF000000000000"; // the bench handset's serial number
const std::string kFirst = "A0000000002329";
const std::string kSecond = "A000000000232A";
const std::string kThird = "A000000000232B";

TEST_P(DatabaseWriteTest, EmptyHandsetGetsTheLowestFreeMeidRecordedAndLabelled)
{
    AllocatePool(kFirst, kThird);
    const std::string meids[] = {Meid15(kFirst), Meid15(kSecond)};
    const std::string sns[] = {kSn, "12AF000000000001"};
    // The production record's rows are Chinese in both languages.
    const struct {
        const char* language;
        std::vector<std::string> rows;
    } cases[] = {
        {"ENGLISH",
         {"Write MEID: " + meids[0] + "|PASS", "Read MEID: " + kFirst + "|PASS", "提交数据到数据库|PASS",
          "Update database|PASS", "Print label|PASS"}},
        {"CHINESE",
         {"写入MEID: " + meids[1] + "|PASS", "读取MEID: " + kSecond + "|PASS", "提交数据到数据库|PASS",
          "更新数据库|PASS", "打印条码|PASS"}},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].language);
        bench_.Station().Set("Language", cases[i].language);
        // Another empty handset.
        bench_.Handset().EraseItem(1943);
        bench_.Handset().SetSerialNumber({1, 2, 10, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(i)});
        std::vector<std::string> rows;
        ASSERT_EQ(
            bench_.RunOperator([&] { rows = StartCycle(cases[i].rows[0].substr(0, cases[i].rows[0].size() - 5)); }), 0);
        EXPECT_EQ(rows, cases[i].rows);
        EXPECT_EQ(InHandset(), meids[i].substr(0, 14));
        EXPECT_EQ(ReadTextFile(LabelFile()), meids[i] + "|" + sns[i] + "\r\n");
    }
    EXPECT_EQ(verdicts_, (std::vector<std::string>{"PASS", "PASS"}));
    EXPECT_EQ(Status(kFirst), 2);
    EXPECT_EQ(Status(kSecond), 2);
    EXPECT_EQ(Status(kThird), 0);
    EXPECT_EQ(Records(), (std::vector<std::string>{meids[0] + "|" + sns[0], meids[1] + "|" + sns[1]}));
    for (const Message& m : Boxes()) ADD_FAILURE() << m.title << ": " << m.text;
}

// With the product's LabelESN key the label shows the handset's ESN and the MEID's
// pseudo-ESN; a handset without an ESN prints none; one whose ESN cannot be read gets no
// label, its MEID produced and recorded all the same.
TEST_P(DatabaseWriteTest, LabelShowsTheHandsetsEsnWhenItsKeyIsOn)
{
    AllocatePool(kFirst, kThird);
    bench_.Station().Set("LabelESN", "1");
    WriteTextFile(bench_.ProgramDir() / "config" / Product() / ("label_" + Product() + ".txt"),
                  "<MEIDC>|<ESNHEX>|<ESNDEC>|<PESNHEX>\r\n");
    const struct {
        const char* name;
        std::function<void(handset_sim::HandsetSimulator&)> esn;
        std::string lastRow;
        std::string label; // after the MEID and before the pseudo-ESN
    } cases[] = {
        {"with an ESN", [](auto& h) { h.SetEsn("0A0B0C0D"); }, "Print label|PASS", "0A0B0C0D|01000723981"},
        {"without one", [](auto& h) { h.EraseItem(0); }, "Print label|PASS", "|"},
        {"unreadable", [](auto& h) { h.FailItem(0, 3); }, "Print error！|FAIL", ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        bench_.Handset().EraseItem(1943);
        bench_.Handset().SetSerialNumber({1, 2, 10, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(i)});
        cases[i].esn(bench_.Handset());
        ::unlink(LabelFile().c_str());
        std::vector<std::string> rows;
        ASSERT_EQ(bench_.RunOperator([&] {
            rows = StartCycle("Write MEID: " + Meid15(i == 0 ? kFirst : i == 1 ? kSecond : kThird));
        }),
                  0);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back(), cases[i].lastRow);
        const std::string label = FileExists(LabelFile()) ? ReadTextFile(LabelFile()) : "";
        if (cases[i].label.empty()) {
            EXPECT_EQ(label, "");
        } else {
            EXPECT_TRUE(label.starts_with(Meid15(i == 0 ? kFirst : kSecond) + "|" + cases[i].label + "|80")) << label;
        }
    }
    EXPECT_EQ(Records().size(), 3u) << "each MEID produced and recorded";
}

TEST_P(DatabaseWriteTest, EmptyPoolFailsAndChangesNothing)
{
    ASSERT_EQ(bench_.RunOperator([&] {
        bench_.ClickStart();
        const auto table = bench_.Table();
        ASSERT_FALSE(table.empty());
        EXPECT_EQ(table.back().text, "Allocat MEID fail！");
        EXPECT_EQ(bench_.Verdict(), "FAIL");
    }),
              0);
    EXPECT_EQ(InHandset(), "none");
    EXPECT_TRUE(Records().empty());
    EXPECT_FALSE(FileExists(LabelFile()));
}

TEST_P(DatabaseWriteTest, MeidRecordedWithAnotherSerialNumberIsMarkedInUseAndTheNextCycleGetsTheNext)
{
    AllocatePool(kFirst, kThird);
    Record(Meid15(kFirst), "OTHERSN");
    std::vector<std::string> first;
    std::vector<std::string> second;
    ASSERT_EQ(bench_.RunOperator([&] {
        first = StartCycle("Write MEID");
        const auto table = bench_.Table();
        first.push_back(table.back().text + "|" + table.back().result);
        second = StartCycle("Write MEID: " + Meid15(kSecond));
    }),
              0);
    EXPECT_EQ(first, (std::vector<std::string>{"MEID( " + Meid15(kFirst) + ")duplicated，ErrCode=31|FAIL"}));
    EXPECT_EQ(second.size(), 5u);
    EXPECT_EQ(verdicts_, (std::vector<std::string>{"FAIL", "PASS"}));
    EXPECT_EQ(Status(kFirst), 9);
    EXPECT_EQ(Status(kSecond), 2);
    EXPECT_EQ(InHandset(), kSecond);
    EXPECT_EQ(Records(), (std::vector<std::string>{Meid15(kFirst) + "|OTHERSN", Meid15(kSecond) + "|" + kSn}));
    // The library's box says whose the MEID is.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].title, "Warning");
}

// The handset reported the write done, then reads back another MEID or none: the MEID
// may be in it all the same, so it is in use already (9), naming the handset, and never
// reaches the next handset.
TEST_P(DatabaseWriteTest, ReadBackThatDiffersLeavesTheMeidInUseNeverFree)
{
    const struct {
        const char* name;
        std::function<void(handset_sim::HandsetSimulator&)> fault;
    } cases[] = {
        {"another MEID", [](auto& h) { h.SetMeid("A0000000009999"); }},
        {"none", [](auto& h) { h.EraseItem(1943); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AllocatePool(kFirst, kSecond);
        NewHandset(0);
        std::vector<std::string> rows;
        std::vector<std::string> next;
        ASSERT_EQ(bench_.RunOperator([&] {
            rows = StartCycleAfterWrite([&] { c.fault(bench_.Handset()); });
            NewHandset(1);
            next = StartCycle("Write MEID: " + Meid15(kSecond));
        }),
                  0);
        EXPECT_EQ(rows,
                  (std::vector<std::string>{"Write MEID: " + Meid15(kFirst) + "|PASS", "读取MEID失败: ERR:28|FAIL"}));
        EXPECT_EQ(verdicts_, (std::vector<std::string>{"FAIL", "PASS"}));
        EXPECT_EQ(StatusAndSn(kFirst), "9|" + kSn);
        EXPECT_EQ(InHandset(), kSecond);
        EXPECT_EQ(Records(), (std::vector<std::string>{Meid15(kSecond) + "|12AF000000000001"}));
        verdicts_.clear();
        Run({"DELETE FROM " + Table("MEIDBlock_"), "DELETE FROM " + Table("Project_")});
    }
}

TEST_P(DatabaseWriteTest, WrittenMeidWhoseReadBackCannotBeReadStaysProduced)
{
    AllocatePool(kFirst, kSecond);
    std::vector<std::string> rows;
    // Once the write is shown, the handset answers no read of its MEID.
    ASSERT_EQ(bench_.RunOperator([&] { rows = StartCycleAfterWrite([&] { bench_.Handset().FailItem(1943, 3); }); }), 0);
    EXPECT_EQ(rows,
              (std::vector<std::string>{"Write MEID: " + Meid15(kFirst) + "|PASS", "Read MEID, ErrCode=ES28|FAIL"}));
    EXPECT_EQ(InHandset(), kFirst);
    // The handset holds it: never free again.
    EXPECT_EQ(Status(kFirst), 2);
    EXPECT_TRUE(Records().empty());
}

// A write that fails may still have reached the handset: its MEID goes back to the pool
// only when the handset shows none, is produced when the handset holds it, and stays taken
// when the handset shows nothing. The next handset gets the MEID the pool then offers.
// Each case is a test of its own, so that they run side by side.
struct FailedWrite {
    std::function<void(handset_sim::HandsetSimulator&)> fault;
    const char* inHandset;
    int status;
    std::string next;
};

class FailedWriteGivesTheMeidBackOnlyWhenTheHandsetShowsItDoesNotHoldIt : public DatabaseWriteTest {
protected:
    void Check(const FailedWrite& c)
    {
        AllocatePool(kFirst, kSecond);
        bench_.Handset().EraseItem(1943);
        c.fault(bench_.Handset());
        std::vector<std::string> failed;
        std::vector<std::string> next;
        std::string held;
        ASSERT_EQ(bench_.RunOperator([&] {
            failed = StartCycle("Write MEID, ErrCode=ES28");
            bench_.Handset().SetSilent(false);
            held = InHandset();
            // The next, empty handset.
            bench_.Handset().EraseItem(1943);
            bench_.Handset().SetSerialNumber({1, 2, 10, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
            next = StartCycle("Write MEID: " + Meid15(c.next));
        }),
                  0);
        EXPECT_EQ(failed, (std::vector<std::string>{"Write MEID, ErrCode=ES28|FAIL"}));
        EXPECT_EQ(held, c.inHandset);
        EXPECT_EQ(Status(kFirst), c.next == kFirst ? 2 : c.status);
        EXPECT_FALSE(next.empty()) << "the next handset is written with " << c.next;
        EXPECT_EQ(InHandset(), c.next);
    }
};

TEST_P(FailedWriteGivesTheMeidBackOnlyWhenTheHandsetShowsItDoesNotHoldIt, Refused)
{
    Check({[](auto& h) { h.RefuseWrites(1943, 3); }, "none", 0, kFirst});
}

TEST_P(FailedWriteGivesTheMeidBackOnlyWhenTheHandsetShowsItDoesNotHoldIt, CarriedOutAnswersBroken)
{
    Check({[](auto& h) { h.CorruptWriteAnswers(1943, 3); }, kFirst.c_str(), 2, kSecond});
}

TEST_P(FailedWriteGivesTheMeidBackOnlyWhenTheHandsetShowsItDoesNotHoldIt, HangsAtTheWrite)
{
    Check({[](auto& h) { h.HangAtWrite(1943); }, "none", 1, kSecond});
}

TEST_P(DatabaseWriteTest, MeidOfAHandsetIsNeverGivenBackToThePool)
{
    AllocatePool(kFirst, kSecond);
    Run({"UPDATE " + Table("MEIDBlock_") + " SET M_MEIDStat = 2 WHERE M_MEID = " + TextLiteral(Meid15(kFirst))});
    bench_.Handset().SetMeid(kFirst);
    Record(Meid15(kThird), kSn);
    std::vector<std::string> rows;
    ASSERT_EQ(bench_.RunOperator([&] { rows = StartCycle("SN( " + kSn + ")Check dumplication，ErrCode=31"); }), 0);
    EXPECT_EQ(rows, (std::vector<std::string>{"SN( " + kSn + ")Check dumplication，ErrCode=31|FAIL"}));
    EXPECT_EQ(Status(kFirst), 2);
}

TEST_P(DatabaseWriteTest, HandsetHoldingAnUnrecordedMeidIsRecordedAndLabelledWithoutThePool)
{
    AllocatePool(kFirst, kSecond);
    bench_.Handset().SetMeid(kThird);
    std::vector<std::string> rows;
    ASSERT_EQ(bench_.RunOperator([&] { rows = StartCycle("MEID( " + Meid15(kThird) + ")Check dumplication"); }), 0);
    EXPECT_EQ(rows, (std::vector<std::string>{"MEID( " + Meid15(kThird) + ")Check dumplication|PASS",
                                              "提交数据到数据库|PASS", "Update database|PASS", "Print label|PASS"}));
    EXPECT_EQ(verdicts_, (std::vector<std::string>{"PASS"}));
    EXPECT_EQ(Status(kFirst), 0);
    EXPECT_EQ(Status(kSecond), 0);
    EXPECT_EQ(Records(), (std::vector<std::string>{Meid15(kThird) + "|" + kSn}));
    EXPECT_EQ(ReadTextFile(LabelFile()), Meid15(kThird) + "|" + kSn + "\r\n");
}

TEST_P(DatabaseWriteTest, MeidTakenByAStationThatStoppedStaysTaken)
{
    AllocatePool(kFirst, kSecond);
    // A station took the lowest MEID and stopped before writing it.
    ASSERT_EQ(TakeLowest(), Meid15(kFirst));
    ASSERT_EQ(bench_.RunOperator([&] { StartCycle(""); }), 0);
    EXPECT_EQ(verdicts_, (std::vector<std::string>{"PASS"}));
    EXPECT_EQ(Status(kFirst), 1);
    EXPECT_EQ(Status(kSecond), 2);
    EXPECT_EQ(InHandset(), kSecond);
}

// A serial number that is no HEX serial number (here a quote and a byte that is no UTF-8)
// is refused before the pool is touched: nothing is taken, written or recorded.
TEST_P(DatabaseWriteTest, SerialNumberThatDoesNotSuitItsTypeIsRefusedBeforeThePool)
{
    AllocatePool(kFirst, kSecond);
    Record(Meid15(kThird), "OTHERSN");
    // A byte of 240 reads as the character 240 + 55, a quote; 0x90 as 0xC7.
    bench_.Handset().SetSerialNumber({1, 240, 10, 0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    std::vector<std::string> rows;
    const std::string refused = "Check SN(1'A\\xC7000000000000), ErrCode=ES23";
    ASSERT_EQ(bench_.RunOperator([&] { rows = StartCycle(refused); }), 0);
    EXPECT_EQ(verdicts_, (std::vector<std::string>{"FAIL"}));
    EXPECT_EQ(rows, (std::vector<std::string>{refused + "|FAIL"}));
    EXPECT_EQ(InHandset(), "none");
    EXPECT_EQ(Records(), (std::vector<std::string>{Meid15(kThird) + "|OTHERSN"}));
    EXPECT_EQ(Status(kFirst), 0);
    EXPECT_EQ(Status(kSecond), 0);
}

// The station's connection goes between two cycles. A closed file's connection is gone
// until the next start; a connection that the server ended is opened again by the next
// operation, and the next handset is written as if nothing had happened.
TEST_P(DatabaseWriteTest, DatabaseGoneBetweenCycles)
{
    AllocatePool(kFirst, kSecond);
    std::vector<std::string> second;
    std::vector<Message> boxes;
    ASSERT_EQ(bench_.RunOperator([&] {
        StartCycle("");
        if (Sqlite()) SQLDisConnect();
        else SQL_RunSQLInstance("SELECT pg_terminate_backend(pg_backend_pid())");
        const std::size_t before = Boxes().size();
        bench_.Handset().EraseItem(1943);
        bench_.Handset().SetSerialNumber({1, 2, 10, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
        second = StartCycle(Sqlite() ? "Allocat MEID fail！" : "Write MEID: " + Meid15(kSecond));
        const std::vector<Message> all = Boxes();
        boxes.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }),
              0);
    if (Sqlite()) {
        EXPECT_EQ(verdicts_, (std::vector<std::string>{"PASS", "FAIL"}));
        EXPECT_EQ(second, (std::vector<std::string>{"Allocat MEID fail！|FAIL"}));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Database Error");
        EXPECT_EQ(InHandset(), "none");
        EXPECT_EQ(Status(kSecond), 0);
    } else {
        EXPECT_EQ(verdicts_, (std::vector<std::string>{"PASS", "PASS"}));
        EXPECT_TRUE(boxes.empty()) << boxes[0].text;
        EXPECT_EQ(InHandset(), kSecond);
        EXPECT_EQ(Status(kSecond), 2);
        EXPECT_EQ(Records(),
                  (std::vector<std::string>{Meid15(kFirst) + "|" + kSn, Meid15(kSecond) + "|12AF000000000001"}));
    }
    EXPECT_EQ(Status(kFirst), 2);
}

// A block allocated in lower case enters the pool in upper case, and rows older stations
// stored in lower case are still found: the MEID recorded by an allocated station is the
// one a scanned station is refused, however either was typed.
TEST_P(DatabaseWriteTest, LetterCaseNeverMakesOneMeidTwo)
{
    AllocatePool("a0000000002329", "a000000000232A");
    EXPECT_EQ(Status(kFirst), 0) << "the pool keeps upper case";
    // A row an older allocation kept in lower case, and a record of it in lower case.
    const std::string old = "a000000000232B";
    AddOldPoolRow(old + Meid::FromText(old).value().CheckDigit(), 1);
    Record("a000000000232C" + std::string(1, Meid::FromText("A000000000232C").value().CheckDigit()), "OTHERSN");
    std::vector<std::string> scanned[3];
    ASSERT_EQ(bench_.RunOperator([&] {
        StartCycle("");
        // The older station's taken MEID, found in a handset and recorded: produced.
        bench_.Handset().SetMeid(kThird);
        bench_.Handset().SetSerialNumber({1, 2, 10, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
        StartCycle("");
    }),
              0);
    bench_.Station().Set("AutoAllocateMEID", "0");
    ASSERT_EQ(bench_.RunOperator([&] {
        const std::string typed[] = {kFirst, "a0000000002329", "A000000000232C"};
        for (int i = 0; i < 3; ++i) {
            NewHandset(static_cast<std::uint8_t>(2 + i));
            scanned[i] = ScanCycle(typed[i], "MEID dumplicated");
        }
    }),
              0);
    EXPECT_EQ(verdicts_, (std::vector<std::string>{"PASS", "PASS", "FAIL", "FAIL", "FAIL"}));
    for (const auto& rows : scanned) EXPECT_EQ(rows, (std::vector<std::string>{"MEID dumplicated|FAIL"}));
    EXPECT_EQ(InHandset(), "none");
    EXPECT_EQ(Records()[0], Meid15(kFirst) + "|" + kSn) << "recorded in upper case";
    EXPECT_EQ(Status(kFirst), 2);
    EXPECT_EQ(Count(Table("MEIDBlock_") + " WHERE M_MEID = " + TextLiteral(Meid15(old)) + " AND M_MEIDStat = 2"), 1);
}

// A pool holding one MEID twice, in two letter cases (allocated again in the other case
// by an older tool), never hands it out: one row is taken already, and the free twin is
// marked in use as the claim meets it.
TEST_P(DatabaseWriteTest, MeidThePoolHoldsInTwoLetterCasesIsNeverHandedOut)
{
    const std::string twin = Meid15(kFirst);
    AddOldPoolRow(twin, 1);
    AddOldPoolRow("a" + twin.substr(1), 0);
    AddOldPoolRow("a" + Meid15(kSecond).substr(1), 0);
    ASSERT_EQ(bench_.RunOperator([&] { StartCycle(""); }), 0);
    EXPECT_EQ(verdicts_, (std::vector<std::string>{"PASS"}));
    EXPECT_EQ(InHandset(), kSecond);
    EXPECT_EQ(
        Count(Table("MEIDBlock_") + " WHERE M_MEID = " + TextLiteral("a" + twin.substr(1)) + " AND M_MEIDStat = 9"), 1);
}

// An MEID the station found in a handset never stays free, whatever the check of the
// records says: in use already (9), naming the handset; a produced one stays produced.
TEST_P(DatabaseWriteTest, MeidFoundInAHandsetThatCannotBeRecordedIsInUse)
{
    AllocatePool(kFirst, kThird);
    bench_.Handset().SetMeid(kFirst);
    Record(Meid15("A0000000009999"), kSn);
    std::vector<std::string> rows;
    std::vector<std::string> next;
    ASSERT_EQ(bench_.RunOperator([&] {
        rows = StartCycle("SN( " + kSn + ")Check dumplication，ErrCode=31");
        NewHandset(1);
        next = StartCycle("Write MEID: " + Meid15(kSecond));
    }),
              0);
    EXPECT_EQ(rows, (std::vector<std::string>{"SN( " + kSn + ")Check dumplication，ErrCode=31|FAIL"}));
    EXPECT_EQ(verdicts_, (std::vector<std::string>{"FAIL", "PASS"}));
    EXPECT_EQ(StatusAndSn(kFirst), "9|" + kSn);
    EXPECT_EQ(InHandset(), kSecond);
}

// The retest of a handset that took its MEID though the cycle never saw it (the station
// killed after the write, the answer lost) records it and marks it produced.
TEST_P(DatabaseWriteTest, RetestThatRecordsTheHandsetMarksItsMeidProduced)
{
    AllocatePool(kFirst, kSecond);
    ASSERT_EQ(TakeLowest(), Meid15(kFirst));
    bench_.Handset().SetMeid(kFirst);
    ASSERT_EQ(bench_.RunOperator([&] { StartCycle(""); }), 0);
    EXPECT_EQ(verdicts_, (std::vector<std::string>{"PASS"}));
    EXPECT_EQ(Records(), (std::vector<std::string>{Meid15(kFirst) + "|" + kSn}));
    EXPECT_EQ(Status(kFirst), 2);
}

// The pool's MEID is recorded with this very handset, which reads empty: the MEID is
// written into it and read back before it passes, and recorded once.
TEST_P(DatabaseWriteTest, MeidRecordedWithAnEmptyHandsetIsWrittenIntoIt)
{
    AllocatePool(kFirst, kSecond);
    Record(Meid15(kFirst), kSn);
    std::vector<std::string> rows;
    ASSERT_EQ(bench_.RunOperator([&] { rows = StartCycle("Write MEID: " + Meid15(kFirst)); }), 0);
    EXPECT_EQ(rows,
              (std::vector<std::string>{"Write MEID: " + Meid15(kFirst) + "|PASS", "Read MEID: " + kFirst + "|PASS",
                                        "Update database|PASS", "Print label|PASS"}));
    EXPECT_EQ(verdicts_, (std::vector<std::string>{"PASS"}));
    EXPECT_EQ(InHandset(), kFirst);
    EXPECT_EQ(Status(kFirst), 2);
    EXPECT_EQ(Records(), (std::vector<std::string>{Meid15(kFirst) + "|" + kSn}));
}

// The print-label button prints the label of the last handset that passed, never the
// refused MEID of a later cycle with that cycle's handset.
TEST_P(DatabaseWriteTest, PrintLabelAfterARefusedCyclePrintsTheHandsetThatPassed)
{
    AllocatePool(kFirst, kThird);
    Record(Meid15(kSecond), "OTHERSN");
    std::string reprinted;
    ASSERT_EQ(bench_.RunOperator([&] {
        StartCycle("");
        NewHandset(1);
        StartCycle("");
        ::unlink(LabelFile().c_str());
        ClickPrintLabel();
        reprinted = FileExists(LabelFile()) ? ReadTextFile(LabelFile()) : "";
    }),
              0);
    EXPECT_EQ(verdicts_, (std::vector<std::string>{"PASS", "FAIL"}));
    EXPECT_EQ(reprinted, Meid15(kFirst) + "|" + kSn + "\r\n");
}

// Scanned writing.

TEST_P(DatabaseWriteTest, ScannedNewMeidMovesItsReworkRowOnToDone)
{
    const std::string meid = Meid15(kFirst);
    MakeReworkTable();
    AddReworkRow(meid, 0);
    AddReworkRow(Meid15(kSecond), 0);
    bench_.Station().Set("AutoAllocateMEID", "0");
    std::vector<std::string> rows;
    ASSERT_EQ(bench_.RunOperator([&] { rows = ScanCycle(kFirst, "更新返工记录成功"); }), 0);
    EXPECT_EQ(rows, (std::vector<std::string>{"更新返工记录成功|PASS", "Write MEID: " + meid + "|PASS",
                                              "Read MEID: " + kFirst + "|PASS", "提交数据到数据库|PASS",
                                              "Update Database|PASS", "更新返工记录成功|PASS"}));
    EXPECT_EQ(verdicts_, (std::vector<std::string>{"PASS"}));
    EXPECT_EQ(ReworkRows(meid, 2), 1);
    EXPECT_EQ(ReworkRows(Meid15(kSecond), 0), 1);
    EXPECT_EQ(Records(), (std::vector<std::string>{meid + "|" + kSn}));
    EXPECT_EQ(InHandset(), kFirst);
    EXPECT_FALSE(FileExists(LabelFile()));
}

TEST_P(DatabaseWriteTest, ScannedWithoutAReworkTableCreatesNone)
{
    bench_.Station().Set("AutoAllocateMEID", "0");
    std::vector<std::string> rows;
    ASSERT_EQ(bench_.RunOperator([&] { rows = ScanCycle(kFirst, "更新返工记录成功"); }), 0);
    EXPECT_EQ(rows.size(), 6u);
    EXPECT_EQ(verdicts_, (std::vector<std::string>{"PASS"}));
    EXPECT_EQ(ReworkTables(), 0);
    EXPECT_EQ(Records(), (std::vector<std::string>{Meid15(kFirst) + "|" + kSn}));
}

struct ScanCase {
    const char* name;
    const char* recordedSn; // a record of the scanned MEID with this serial number, or null
    const char* inHandset;  // the handset's MEID, or null for an empty one
    std::string scanned;    // as the operator typed it
    std::vector<std::string> rows;
    const char* verdict;
    const char* after; // the handset's MEID after the cycle
};

TEST_P(DatabaseWriteTest, ScannedMeidAgainstTheRecordsAndTheHandset)
{
    const std::string meid = Meid15(kFirst);
    const ScanCase cases[] = {
        // The handset lost the MEID recorded with it: it gets it back before it passes.
        {"recorded together",
         kSn.c_str(),
         nullptr,
         kFirst,
         {"更新返工记录成功|PASS", "Write MEID: " + meid + "|PASS", "Read MEID: " + kFirst + "|PASS",
          "更新返工记录成功|PASS"},
         "PASS",
         kFirst.c_str()},
        {"recorded with another serial number", "OTHERSN", nullptr, kFirst, {"MEID dumplicated|FAIL"}, "FAIL", "none"},
        // The records are case-blind as the handset is: typed in lower case, a recorded MEID
        // is still the recorded one.
        {"recorded, typed in lower case",
         "OTHERSN",
         nullptr,
         "a0000000002329",
         {"MEID dumplicated|FAIL"},
         "FAIL",
         "none"},
        {"handset with another MEID",
         nullptr,
         "A0000000009999",
         kFirst,
         {"MEID already existed，MEID = A0000000009999，ErrCode=29|FAIL"},
         "FAIL",
         "A0000000009999"},
        {"handset with the scanned MEID",
         nullptr,
         kFirst.c_str(),
         "a0000000002329",
         {"MEID already existed，MEID = " + kFirst + ", but no found record，ErrCode=00|PASS", "提交数据到数据库|PASS",
          "更新数据库|PASS"},
         "PASS",
         kFirst.c_str()},
    };
    bench_.Station().Set("AutoAllocateMEID", "0");
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        Run({"DELETE FROM " + Table("Project_")});
        if (c.recordedSn != nullptr) Record(meid, c.recordedSn);
        if (c.inHandset != nullptr) bench_.Handset().SetMeid(c.inHandset);
        else bench_.Handset().EraseItem(1943);
        std::vector<std::string> rows;
        verdicts_.clear();
        ASSERT_EQ(bench_.RunOperator([&] {
            rows = ScanCycle(c.scanned, "Check SPC");
            rows.erase(rows.begin());
        }),
                  0);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(verdicts_, (std::vector<std::string>{c.verdict}));
        EXPECT_EQ(InHandset(), c.after);
    }
    EXPECT_EQ(Records(), (std::vector<std::string>{meid + "|" + kSn}));
}

// Scanned MEID whose write may have reached handset 1 though its cycle failed: reserved
// for handset 1 before the write, it is refused to handset 2 ("MEID dumplicated"), and
// handset 1's retest records it. A write the handset refused, so that it reads empty,
// leaves no reservation: handset 2 may take the MEID.
TEST_P(DatabaseWriteTest, ScannedMeidWhoseWriteMayHaveReachedAHandsetIsRefusedToAnother)
{
    const struct {
        const char* name;
        std::function<void(handset_sim::HandsetSimulator&)> fault;
        const char* secondVerdict;
    } cases[] = {
        {"write answers lost", [](auto& h) { h.CorruptWriteAnswers(1943, 3); }, "FAIL"},
        {"read-back lies", [](auto& h) { h.AfterWriteOf(1943, [&h] { h.SetMeid("A0000000009999"); }); }, "FAIL"},
        {"read-back unreadable", [](auto& h) { h.AfterWriteOf(1943, [&h] { h.FailItem(1943, 3); }); }, "FAIL"},
        {"write refused", [](auto& h) { h.RefuseWrites(1943, 3); }, "PASS"},
    };
    bench_.Station().Set("AutoAllocateMEID", "0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run({"DELETE FROM " + Table("Project_"), "DELETE FROM \"MEIDReserve\""});
        verdicts_.clear();
        NewHandset(0);
        std::vector<std::string> second;
        ASSERT_EQ(bench_.RunOperator([&] {
            c.fault(bench_.Handset());
            ScanCycle(kFirst, "");
            bench_.Handset().AfterWriteOf(1943, nullptr);
            NewHandset(1);
            second = ScanCycle(kFirst, "MEID dumplicated");
        }),
                  0);
        EXPECT_EQ(verdicts_, (std::vector<std::string>{"FAIL", c.secondVerdict}));
        if (std::string(c.secondVerdict) == "PASS") {
            EXPECT_EQ(InHandset(), kFirst);
            EXPECT_EQ(Records(), (std::vector<std::string>{Meid15(kFirst) + "|12AF000000000001"}));
            continue;
        }
        EXPECT_EQ(second, (std::vector<std::string>{"MEID dumplicated|FAIL"}));
        EXPECT_EQ(InHandset(), "none");
        EXPECT_TRUE(Records().empty());
    }
}

// A scanned MEID that the product's pool holds not free (an allocated station writing it
// now) is refused; a free one of the pool is written.
TEST_P(DatabaseWriteTest, ScannedMeidThatThePoolHoldsTakenIsRefused)
{
    AllocatePool(kFirst, kSecond);
    ASSERT_EQ(TakeLowest(), Meid15(kFirst));
    bench_.Station().Set("AutoAllocateMEID", "0");
    std::vector<std::string> refused;
    ASSERT_EQ(bench_.RunOperator([&] {
        refused = ScanCycle("a0000000002329", "MEID dumplicated");
        ScanCycle(kSecond, "");
    }),
              0);
    EXPECT_EQ(refused, (std::vector<std::string>{"MEID dumplicated|FAIL"}));
    EXPECT_EQ(verdicts_, (std::vector<std::string>{"FAIL", "PASS"}));
    EXPECT_EQ(InHandset(), kSecond);
}

// The retest of the handset that may hold its reserved MEID takes it and is recorded;
// the reservation then goes, and the record guards the MEID.
TEST_P(DatabaseWriteTest, ReservedMeidPassesTheRetestOfItsHandset)
{
    bench_.Station().Set("AutoAllocateMEID", "0");
    bench_.Handset().CorruptWriteAnswers(1943, 3);
    ASSERT_EQ(bench_.RunOperator([&] {
        ScanCycle(kFirst, "");
        ScanCycle(kFirst, "");
    }),
              0);
    EXPECT_EQ(verdicts_, (std::vector<std::string>{"FAIL", "PASS"}));
    EXPECT_EQ(InHandset(), kFirst);
    EXPECT_EQ(Records(), (std::vector<std::string>{Meid15(kFirst) + "|" + kSn}));
    EXPECT_EQ(Count("\"MEIDReserve\""), 0);
}

// An MEID is one handset's on the whole line: a station of another product that reserved
// it for its handset, recorded it, or took it from its pool keeps it from this product's
// handsets, in the scanned mode (an empty handset, and one that holds it already) and in
// the allocated mode (a handset that holds it, and the pool handing it out); and what this
// product's station reserves or records keeps it from the other product's.
TEST_P(DatabaseWriteTest, AnotherProductsMeidIsRefused)
{
    const std::string other = Product() + "B";
    const Dialect dialect = Sqlite() ? Dialect::kSqlite : Dialect::kPostgresql;
    const std::string meid = Meid15(kFirst);
    const std::string otherRecords = "\"Project_" + other + "\"";
    Connect();
    ASSERT_EQ(SQL_CreateTable(other.c_str()), SQLLIB_OK);
    SQLDisConnect();
    const struct {
        const char* name;
        std::vector<std::string> statements; // of the other product's station
        const char* autoAllocate;
        const char* inHandset; // null: empty
        std::vector<std::string> rows;
        std::optional<ValuedStatement> station; // the other product's station's own
    } cases[] = {
        {"reserved by a station of the other product",
         {},
         "0",
         nullptr,
         {"MEID dumplicated|FAIL"},
         ReserveStatement(dialect, other, meid, "OTHERSN", "t")},
        {"recorded for the other product",
         {"INSERT INTO " + otherRecords + " (M_IMEIMEID, M_SN) VALUES ('" + meid + "', 'OTHERSN')"},
         "0",
         nullptr,
         {"MEID dumplicated|FAIL"},
         std::nullopt},
        {"recorded for the other product with this handset in lower case",
         {"INSERT INTO " + otherRecords + " (M_IMEIMEID, M_SN) VALUES ('a" + meid.substr(1) + "', " + TextLiteral(kSn) +
          ")"},
         "0",
         kFirst.c_str(),
         {"MEID not match |FAIL"},
         std::nullopt},
        {"recorded for the other product, in an allocated station's handset",
         {"INSERT INTO " + otherRecords + " (M_IMEIMEID, M_SN) VALUES ('" + meid + "', 'OTHERSN')"},
         "1",
         kFirst.c_str(),
         {"MEID( " + meid + ")Check dumplication，ErrCode=31|FAIL"},
         std::nullopt},
        {"taken from the other product's pool",
         {"INSERT INTO \"MEIDBlock_" + other + "\" (M_Project, M_MEID, M_MEIDStat) VALUES (" + TextLiteral(other) +
          ", '" + meid + "', 1)"},
         "0",
         nullptr,
         {"MEID dumplicated|FAIL"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run({"DELETE FROM " + otherRecords, "DELETE FROM \"MEIDBlock_" + other + "\"", "DELETE FROM \"MEIDReserve\""});
        Run(c.statements);
        if (c.station) RunStation(*c.station);
        bench_.Station().Set("AutoAllocateMEID", c.autoAllocate);
        if (c.inHandset != nullptr) bench_.Handset().SetMeid(c.inHandset);
        else bench_.Handset().EraseItem(1943);
        const std::string first = c.rows.front().substr(0, c.rows.front().find('|'));
        std::vector<std::string> rows;
        verdicts_.clear();
        ASSERT_EQ(bench_.RunOperator([&] {
            rows = std::string(c.autoAllocate) == "1" ? StartCycle(first) : ScanCycle(kFirst, first);
        }),
                  0);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(verdicts_, (std::vector<std::string>{"FAIL"}));
        EXPECT_EQ(InHandset(), c.inHandset != nullptr ? c.inHandset : "none");
        EXPECT_TRUE(Records().empty());
    }

    // The other way round: this product's station reserves the MEID (its write's answers
    // lost), then records it; the other product's check refuses it either way.
    Run({"DELETE FROM " + otherRecords, "DELETE FROM \"MEIDBlock_" + other + "\"", "DELETE FROM \"MEIDReserve\""});
    bench_.Station().Set("AutoAllocateMEID", "0");
    bench_.Handset().EraseItem(1943);
    bench_.Handset().CorruptWriteAnswers(1943, 3);
    const auto otherCheck = [&] {
        Connect();
        char buffer[16] = {};
        kFirst.copy(buffer, 14);
        char serial[20] = "OTHERSN";
        const int result = SQLCheckDuplicate(buffer, serial, other.c_str());
        SQLDisConnect();
        return result;
    };
    ASSERT_EQ(bench_.RunOperator([&] { ScanCycle(kFirst, ""); }), 0);
    EXPECT_EQ(otherCheck(), -1) << "reserved";
    ASSERT_EQ(bench_.RunOperator([&] { ScanCycle(kFirst, ""); }), 0);
    EXPECT_EQ(Records(), (std::vector<std::string>{meid + "|" + kSn}));
    EXPECT_EQ(otherCheck(), -1) << "recorded";
}

std::string BackendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::kSqlite ? "SQLite" : "PostgreSQL";
}

INSTANTIATE_TEST_SUITE_P(Databases, DatabaseWriteTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql),
                         BackendName);
INSTANTIATE_TEST_SUITE_P(Databases, FailedWriteGivesTheMeidBackOnlyWhenTheHandsetShowsItDoesNotHoldIt,
                         ::testing::Values(Backend::kSqlite, Backend::kPostgresql), BackendName);

} // namespace
