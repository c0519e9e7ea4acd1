// The test cycle driven as an operator drives it: the real station in-process, a
// simulated handset on a pseudo-terminal and a simulated supply on loopback; the MEID is
// typed into the input box and Enter pressed.
#include "station_fixture.h"

#include "agilent.h"
#include "config_panel.h"
#include "decimal_comma_locale.h"
#include "full_disk.h"
#include "keithley2306.h"
#include "main_window.h"
#include "meid_panels.h"
#include "message_box.h"
#include "panel.h"
#include "panel_widgets.h"
#include "startup.h"
#include "station_log.h"
#include "supply_discovery.h"
#include "supply_operations.h"
#include "verdict_display.h"

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// mainResult is what RunOperator returned: 0 after a normal run, 1 when start-up was refused. The
// starting values -99 and -1 keep a field that was not filled from passing as a result of 0.
// Several tests below fill just the fields they compare.
struct Outcome {
    int mainResult = -99;
    std::vector<TableRow> rows;
    std::string verdict;
    int verdictColor = -1;
};

// Each call is a run of the station with its own start-up, so settings changed on the bench
// beforehand take effect, while the handset, the supply and the files stay as the last run left
// them. PressEnter comes back when the cycle has ended, which is why the table and the verdict can
// be read right after it.
Outcome EnterMeid(StationBench& bench, const std::string& meid)
{
    Outcome outcome;
    outcome.mainResult = bench.RunOperator([&] {
        bench.TypeMeid(meid);
        bench.PressEnter();
        outcome.rows = bench.Table();
        outcome.verdict = bench.Verdict();
        outcome.verdictColor = bench.VerdictColor();
    });
    return outcome;
}

std::vector<std::string> Texts(const std::vector<TableRow>& rows)
{
    std::vector<std::string> texts;
    for (const auto& r : rows) texts.push_back(r.text);
    return texts;
}

// The whole table as text, streamed into failed checks so that a wrong last row is shown with the
// steps that led to it.
std::string Rows(const std::vector<TableRow>& rows)
{
    std::string all;
    for (const auto& r : rows) all += std::to_string(r.number) + "," + r.text + "," + r.result + "\n";
    return all;
}

// The full path of a passing cycle: its rows, its waits, the handset's contents, the store entry,
// the counter and the record. The same MEID is then offered to a second handset, which shows that
// the store entry made by the first cycle is what refuses it.
TEST(Cycle, WritesEnteredMeidIntoEmptyHandset)
{
    StationBench bench;
    // Station and handset need the same SPC, or the cycle ends at Check SPC. The digits are
    // distinctive so that the search for them in the record further down means something.
    bench.Station().Set("SPC", "314159");
    bench.Handset().SetSpc("314159");
    const Outcome out = EnterMeid(bench, "A0000000002329");
    ASSERT_EQ(out.mainResult, 0);

    // The rows show the MEID with its check digit. For A0000000002329, from the right every second
    // digit is doubled in hexadecimal and the digits of the result are added: 9 gives 0x12 and so
    // 3, then 2, 3 gives 6, 2, and A gives 10. The sum is 23, and 9 more make 32, the next
    // multiple of 16.
    const std::vector<std::string> expected = {"Start testing",
                                               "offcurrent test( 50 uA)",
                                               "Power on test( 45 mA)",
                                               "Searching Mobile",
                                               "Check Model and SW Ver",
                                               "Check sw ver（SIM_V1.00）",
                                               "Read SN",
                                               "Check mobile mode",
                                               "Check process ctrl",
                                               "Check SPC",
                                               "Write MEID: A00000000023299",
                                               "Read MEID: A00000000023299",
                                               "Write process ctrl",
                                               "Test time"};
    EXPECT_EQ(Texts(out.rows), expected) << Rows(out.rows);
    // Row numbers start at 1. The last row carries the test time in place of PASS, so it is left
    // out of the result check and matched by its form below.
    for (size_t i = 0; i < out.rows.size(); ++i) {
        EXPECT_EQ(out.rows[i].number, static_cast<int>(i + 1));
        if (i + 1 < out.rows.size()) {
            EXPECT_EQ(out.rows[i].result, "PASS") << out.rows[i].text;
        }
    }
    ASSERT_FALSE(out.rows.empty());
    EXPECT_TRUE(std::regex_match(out.rows.back().result, std::regex(" ?[0-9]+\\.[0-9]{2}s"))) << out.rows.back().result;
    EXPECT_EQ(out.verdict, "PASS");
    EXPECT_EQ(out.verdictColor, ColorsOf(VerdictState::Pass).field);
    // The cycle asked for its fixed waits (0.2 s powering, 1.0 s each after the power key
    // and before the checks, 0.5 s at the end; no power-key or start delay set), none again.
    EXPECT_EQ(bench.Waits().waits, 7);
    // 0.2 + 1.0 + 1.0 + 0.5 = 2.7 s. The tolerance is there because such decimal fractions do not
    // add up exactly in a double.
    EXPECT_NEAR(bench.Waits().seconds, 2.7, 1e-9);
    EXPECT_EQ(bench.Waits().retries, 0);

    // The handset holds the fourteen digits without the check digit; the fifteenth appears in the
    // station's rows, its store and its record.
    EXPECT_EQ(bench.Handset().Meid().value_or(""), "A0000000002329");
    // The first two flags belong to the earlier stations and were set before; the third is the
    // mark this cycle adds in its Write process ctrl step.
    const handset_sim::ProcessFlags marked{1, 1, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(bench.Handset().ProcessCtrl().value_or(handset_sim::ProcessFlags{}), marked);
    // The folder is named by the first eleven characters of the MEID, and the file by all fifteen.
    EXPECT_TRUE(fs::exists(bench.StoreDir() / "A0000000002" / "A00000000023299.txt"));
    // Just the first character of the counter file is compared, which is enough for a count below
    // ten.
    EXPECT_EQ(ReadTextFile((bench.ProgramDir() / "TotalPass.txt").string()).substr(0, 1), "1");
    EXPECT_FALSE(fs::exists(bench.ProgramDir() / "TotalFail.txt"));

    const std::string record = ReadTextFile((bench.ProgramDir() / "Result" / "A00000000023299.txt").string());
    EXPECT_EQ(record.rfind("[HEAD]\r\nProject            =MEIDSIM\r\n", 0), 0u) << record;
    EXPECT_NE(record.find("MEID          \t   =A00000000023299\r\n"), std::string::npos);
    EXPECT_NE(record.find("SerialNum          =12AF000000000000\r\n"), std::string::npos);
    EXPECT_NE(record.find("Result             =PASS\r\n[Begin]\r\n1,Start testing,PASS\r\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(record, std::regex("14,Test time, ?[0-9]+\\.[0-9]{2}s\r\n\\[End\\]\r\n$")));
    EXPECT_EQ(record.find("314159"), std::string::npos); // the SPC is never written

    // A second handset with the same MEID: the store refuses it, nothing is written.
    bench.Handset().EraseItem(1943);
    // With the MEID erased and the third flag back at 0, the simulator looks like another handset
    // that has yet to pass this station. Without this the cycle would meet the handset it has
    // already written and marked.
    bench.Handset().SetProcessCtrl({1, 1, 0, 0, 0, 0, 0, 0});
    const Outcome again = EnterMeid(bench, "A0000000002329");
    ASSERT_FALSE(again.rows.empty());
    EXPECT_EQ(again.rows.back().text, "MEID dumplicated");
    EXPECT_EQ(again.rows.back().result, "FAIL");
    EXPECT_EQ(again.verdict, "FAIL");
    EXPECT_FALSE(bench.Handset().Meid().has_value());
    EXPECT_EQ(ReadTextFile((bench.ProgramDir() / "TotalFail.txt").string()).substr(0, 1), "1");
    const std::string both = ReadTextFile((bench.ProgramDir() / "Result" / "A00000000023299.txt").string());
    EXPECT_NE(both.find("Result             =FAIL"), std::string::npos);
    // Both cycles had the same MEID, so their records share one file. The later one has to stand
    // below the earlier one, not replace it.
    EXPECT_LT(both.find("Result             =PASS"), both.find("Result             =FAIL"));
}

// One row of the table below. The fields are filled by position, and after comes last with an
// empty default so that a case without further checks can leave it out. Despite the name, cases
// that end in PASS belong here as well.
struct FailCase {
    const char* name;
    std::function<void(StationBench&)> setup;
    const char* input;
    const char* lastRow; // text of the last row (of the last step before the time row)
    const char* verdict;
    std::function<void(StationBench&)> after = {}; // what else the case must have left
};

// googletest finds this overload by the argument's type and prints the case's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.name;
}

class CycleCase : public ::testing::TestWithParam<FailCase> {};

// The cycle's line of the station's log: everything after "cycle: ", empty when none.
std::string LoggedCycle(const StationBench& bench)
{
    // The log files are joined in whatever order the directory gives them. That does no harm here,
    // because each bench of these cases runs one cycle and so one cycle line is looked for.
    std::string logged;
    for (const auto& entry : fs::directory_iterator(bench.ProgramDir() / "log")) logged += ReadTextFile(entry.path());
    const std::size_t at = logged.find(" cycle: ");
    // The 8 is the length of " cycle: ", so the text starts behind it and runs to the line end. If
    // the line has no end, the length becomes huge and substr stops at the end of the text.
    return at == std::string::npos ? "" : logged.substr(at + 8, logged.find('\n', at) - at - 8);
}

// The setup has to run before EnterMeid, because the station takes its settings at start-up. The
// table, the log and the case's own checks are then compared in turn.
TEST_P(CycleCase, EndsWithTheRightRow)
{
    const FailCase& c = GetParam();
    StationBench bench;
    c.setup(bench);
    const Outcome out = EnterMeid(bench, c.input);
    ASSERT_FALSE(out.rows.empty()) << c.name;
    // A passed cycle closes with the time row, so its last step is the row before that. A failed
    // cycle stops at the failing step, whose row is then the last.
    const TableRow& last = out.verdict == "PASS" ? out.rows[out.rows.size() - 2] : out.rows.back();
    EXPECT_EQ(last.text, c.lastRow) << Rows(out.rows);
    EXPECT_EQ(last.result, c.verdict) << Rows(out.rows);
    EXPECT_EQ(out.verdict, c.verdict);
    // The log names the verdict and, for a FAIL, the failing row and its error number.
    const std::string logged = LoggedCycle(bench);
    EXPECT_TRUE(logged.starts_with("MEID=")) << logged;
    if (out.verdict == "PASS") {
        EXPECT_NE(logged.find(" PASS time="), std::string::npos) << logged;
    } else {
        // The expected row goes through LogText so that it has the form the log gives it; the case
        // with line breaks in the model depends on that.
        const std::string row = LogText(c.lastRow, {});
        const std::size_t code = row.find("ErrCode=");
        ASSERT_NE(code, std::string::npos) << row;
        // "ErrCode=" is 8 characters long, and the code runs to the next blank or, if there is
        // none, to the end of the row. "Check SPC, ErrCode=ES26" gives ES26, and the row of a
        // handset that holds another MEID gives 29.
        const std::string number = row.substr(code + 8, row.find(' ', code) - code - 8);
        EXPECT_NE(logged.find(" FAIL row=\"" + row + "\" ErrCode=" + number + " time="), std::string::npos) << logged;
    }
    if (c.after) c.after(bench);
}

// The command byte of a request that writes an item into the handset. Together with item 1943, the
// MEID, it lets a case prove that no write was sent, which the handset's contents alone would not
// show.
constexpr std::uint8_t kNvWrite = 0x27;

// The handset's serial-number bytes that the station reads as the given sixteen characters.
handset_sim::SerialBytes SerialOf(const std::string& text)
{
    handset_sim::SerialBytes bytes{};
    for (std::size_t i = 0; i < bytes.size() && i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Digits are stored as their value and any other character as its code less 55, so 'A'
        // (65) becomes 10, 'Z' (90) becomes 35 and '^' (94) becomes 39. Bytes beyond a short text
        // stay 0, which the station reads as '0'.
        bytes[i] = static_cast<std::uint8_t>(c >= '0' && c <= '9' ? c - '0' : c - 55);
    }
    return bytes;
}
constexpr std::uint8_t kSpcRequest = 0x41;

// A bench left alone passes, so each setup changes just what its case is about, and the named row
// shows which step noticed it. Cases that must leave the handset alone also count its write
// requests, since a FAIL row does not tell whether a write went out before it.
const FailCase kCases[] = {
    {"HandsetHoldsEnteredMeid", [](StationBench& b) { b.Handset().SetMeid("A0000000002329"); }, "A0000000002329",
     "Write process ctrl", "PASS", [](StationBench& b) { EXPECT_EQ(b.Handset().CountNv(kNvWrite, 1943), 0); }},
    {"HandsetHoldsOtherMeid", [](StationBench& b) { b.Handset().SetMeid("12345678ABCDEF"); }, "A0000000002329",
     "MEID already existed，MEID = 12345678ABCDEF2，ErrCode=29", "FAIL",
     [](StationBench& b) {
         // The MEID found in the handset is entered in the store although the cycle fails, so that
         // it counts as taken. Its check digit is worked out as for an entered one: the digits of
         // 12345678ABCDEF add up to 110, and 2 more make 112, a multiple of 16.
         EXPECT_TRUE(fs::exists(b.StoreDir() / "12345678ABC" / "12345678ABCDEF2.txt"));
         EXPECT_EQ(b.Handset().Meid().value_or(""), "12345678ABCDEF");
     }},
    {"ModeByteOne", [](StationBench& b) { b.Handset().SetMode(1); }, "A0000000002329",
     "Check mobile mode, ErrCode=ES25", "FAIL"},
    {"EarlierStationMissing",
     [](StationBench& b) {
         // The second flag is 0, so one of the two earlier stations has not passed this handset.
         b.Handset().SetProcessCtrl({1, 0, 0, 0, 0, 0, 0, 0});
     },
     "A0000000002329", "Check process ctrl, ErrCode=ES24", "FAIL"},
    {"WrongSpc", [](StationBench& b) { b.Handset().SetSpc("123456"); }, "A0000000002329", "Check SPC, ErrCode=ES26",
     "FAIL"},
    {"SpcSettingNotSixDigits", [](StationBench& b) { b.Station().Set("SPC", "12345"); }, "A0000000002329",
     "Check SPC, ErrCode=ES26", "FAIL",
     [](StationBench& b) {
         // Five digits are no SPC, so the step must fail on the setting itself. Looking through
         // the requests proves that the handset was not asked at all; a refusal by the handset
         // would give the same row.
         for (const auto& request : b.Handset().Requests()) EXPECT_NE(request.command, kSpcRequest);
     }},
    {"ModelMismatch", [](StationBench& b) { b.Handset().SetModel("OTHER"); }, "A0000000002329",
     "Check model fail(OTHER) ErrCode=ES09", "FAIL"},
    {"SoftwareMismatch", [](StationBench& b) { b.Handset().SetSoftwareVersion("SIM_V2.00"); }, "A0000000002329",
     "Check SW ver(Read SW_VER:SIM_V2.00,SET:SIM_V1.00) ErrCode=ES08", "FAIL"},
    {"AnswersAfterThreeReconnections", [](StationBench& b) { b.Handset().SetAnswerFromConnection(4); },
     "A0000000002329", "Write process ctrl", "PASS"},
    {"NoHandset", [](StationBench& b) { b.Handset().SetSilent(true); }, "A0000000002329", "Connect Mobile ErrCode=ES02",
     "FAIL"},
    {"OffCurrentTooHigh", [](StationBench& b) { b.Supply().SetOffCurrent(500e-6); }, "A0000000002329",
     "Off current test (500 u) ErrCode=ES03", "FAIL"},
    {"PowerOnCurrentTooLow", [](StationBench& b) { b.Supply().SetOnCurrent(5e-3); }, "A0000000002329",
     "Power on current test(  5 mA) ErrCode=ES04", "FAIL"},
    {"SupplyNotANumber", [](StationBench& b) { b.Supply().SetFault(supply_sim::SupplyFault::NotANumber); },
     "A0000000002329", "Off current test (  0 u) ErrCode=ES03", "FAIL"},
    {"SupplyNotANumberAgainstALowLimitOfZero",
     [](StationBench& b) {
         // A failed reading shows as 0 in the row, and 0 would lie within limits that start at 0.
         // The step therefore has to fail because there is no reading, not because of the number.
         b.Station().Set("OffCurrentLowlimit", "0");
         b.Supply().SetFault(supply_sim::SupplyFault::NotANumber);
     },
     "A0000000002329", "Off current test (  0 u) ErrCode=ES03", "FAIL"},
    // The off-current reading that times out is answered after the next query. A reading
    // the station waited for in vain is the supply's fault: the off-current test fails on
    // it at once, and its late answer is taken for no later reading (it made 90 mA read as
    // 72 mA and pass).
    {"LateReadingIsNotTakenForALaterOne",
     [](StationBench& b) {
         b.Supply().SetOnCurrent(90e-3);
         b.Supply().SetLateReadings(std::chrono::milliseconds(5500), 1);
     },
     "A0000000002329", "Off current test (  0 u) ErrCode=ES03", "FAIL"},
    // What a handset says reaches the result file on the lines it belongs to.
    {"ModelWithLineBreaks", [](StationBench& b) { b.Handset().SetModel("X\r\n[End]"); }, "A0000000002329",
     "Check model fail(X\r\n[End]) ErrCode=ES09", "FAIL",
     [](StationBench& b) {
         // The table keeps the line breaks but the record gets one blank for each, hence the two
         // blanks before [End]. Otherwise the handset's text would put a false [End] line into the
         // record.
         const std::string record = ReadTextFile(b.ProgramDir() / "Result/A00000000023299.txt");
         EXPECT_TRUE(record.ends_with(",Check model fail(X  [End]) ErrCode=ES09,FAIL\r\n[End]\r\n")) << record;
     }},
    // A serial number that does not suit SNType is refused before anything is written, and
    // its row names every byte of it.
    {"SerialByteReadAsLineFeed",
     [](StationBench& b) {
         // The station adds 55 to byte values above 9 and keeps eight bits: 0xD3 is 211, 211 + 55
         // = 266, and 266 - 256 = 10, a line feed. The row shows it as \x0A between the 12 and the
         // 3.
         b.Handset().SetSerialNumber({1, 2, 0xD3, 3});
     },
     "A0000000002329", "Check SN(12\\x0A3000000000000), ErrCode=ES23", "FAIL",
     [](StationBench& b) {
         EXPECT_EQ(b.Handset().CountNv(kNvWrite, 1943), 0);
         const std::string record = ReadTextFile(b.ProgramDir() / "Result/A00000000023299.txt");
         // The refused serial number is left out of the record: the field is empty and the next
         // field follows on the next line.
         EXPECT_NE(record.find("\r\nSerialNum          =\r\nStartTime          ="), std::string::npos) << record;
     }},
    {"SerialHoldingLabelCommands", [](StationBench& b) { b.Handset().SetSerialNumber(SerialOf("X^FS^XZ^XA^FDZ00")); },
     "A0000000002329", "Check SN(X^FS^XZ^XA^FDZ00), ErrCode=ES23", "FAIL",
     [](StationBench& b) { EXPECT_EQ(b.Handset().CountNv(kNvWrite, 1943), 0); }},
    {"SerialHoldingQuoteAndNonAscii",
     [](StationBench& b) {
         // 240 + 55 = 295, less 256 is 39, the single quote. 0x90 is 144, and 144 + 55 = 199,
         // which is 0xC7 and outside ASCII, so the row shows it as an escape.
         b.Handset().SetSerialNumber({1, 240, 0x90});
     },
     "A0000000002329", "Check SN(1'\\xC70000000000000), ErrCode=ES23", "FAIL"},
    {"SerialOfLettersUnderDec", [](StationBench& b) { b.Station().Set("SNType", "DEC"); }, "A0000000002329",
     "Check SN(12AF000000000000), ErrCode=ES23", "FAIL"},
    {"SerialOfLettersUnderAscii",
     [](StationBench& b) {
         b.Station().Set("SNType", "ASCII");
         // Under ASCII, letters of both cases and beyond F are accepted; the same kind of serial
         // number is refused under DEC in the case above.
         b.Handset().SetSerialNumber(SerialOf("ZZ09ab0000000000"));
     },
     "A0000000002329", "Write process ctrl", "PASS"},
    {"SerialBeyondHexUnderDavrel",
     [](StationBench& b) {
         b.Station().Set("SNType", "Davrel_SN");
         // The closing G is stored as 16, one past the highest hexadecimal digit, so a single
         // character is enough to refuse the whole serial number.
         b.Handset().SetSerialNumber(SerialOf("0123456789ABCDEG"));
     },
     "A0000000002329", "Check SN(0123456789ABCDEG), ErrCode=ES23", "FAIL"},
    {"SerialOfHexUnderDavrel",
     [](StationBench& b) {
         b.Station().Set("SNType", "Davrel_SN");
         b.Handset().SetSerialNumber(SerialOf("0123456789ABCDEF"));
     },
     "A0000000002329", "Write process ctrl", "PASS",
     [](StationBench& b) {
         const std::string record = ReadTextFile(b.ProgramDir() / "Result/A00000000023299.txt");
         // Under this SNType the record holds eighteen characters: the sixteen of the handset,
         // followed by 08.
         EXPECT_NE(record.find("\r\nSerialNum          =0123456789ABCDEF08\r\n"), std::string::npos) << record;
     }},
    {"ChineseTexts",
     [](StationBench& b) {
         b.Station().Set("Language", "CHINESE");
         b.Handset().SetMode(1);
     },
     "A0000000002329", "检查手机模式, ErrCode=ES25", "FAIL"},
};

// The case name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Operator, CycleCase, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A fresh empty handset that the earlier stations passed, for a second cycle of the bench.
void NextEmptyHandset(StationBench& bench)
{
    bench.Handset().EraseItem(1943);
    bench.Handset().SetProcessCtrl({1, 1, 0, 0, 0, 0, 0, 0});
}

// Entry in small letters has to end in the same handset contents, store entry and file names as
// entry in capitals. On a file system that tells the cases apart, a name in small letters would be
// a different file, and the same MEID would look new to the store.
TEST(Cycle, LetterCaseNeverMakesAnMeidNew)
{
    StationBench bench;
    const Outcome lower = EnterMeid(bench, "a0000000002329");
    EXPECT_EQ(lower.verdict, "PASS") << Rows(lower.rows);
    EXPECT_EQ(bench.Handset().Meid().value_or(""), "A0000000002329");
    EXPECT_TRUE(fs::exists(bench.StoreDir() / "A0000000002" / "A00000000023299.txt"));
    EXPECT_TRUE(fs::exists(bench.ProgramDir() / "Result" / "A00000000023299.txt"));
    EXPECT_FALSE(fs::exists(bench.ProgramDir() / "Result" / "a00000000023299.txt"));

    // Both spellings are tried again, each on an empty handset, so that the refusal can come just
    // from the store and not from an MEID found in the handset.
    for (const char* again : {"A0000000002329", "a0000000002329"}) {
        NextEmptyHandset(bench);
        const Outcome second = EnterMeid(bench, again);
        ASSERT_FALSE(second.rows.empty()) << again;
        EXPECT_EQ(second.rows.back().text, "MEID dumplicated") << again;
        EXPECT_FALSE(bench.Handset().Meid().has_value()) << again;
    }
}

TEST(Cycle, StoreThatCannotBeUsedFailsBeforeTheWrite)
{
    StationBench bench;
    // A plain file stands where the path needs a folder, so nothing can be created below it. This
    // works even when the tests run as root, whom missing permissions would not stop.
    const fs::path file = bench.ProgramDir() / "not-a-folder";
    WriteTextFile(file.string(), "");
    const std::string store = (file / "MEID").string();
    bench.Station().SetCommon("MEIDStoreDir", store);
    const Outcome out = EnterMeid(bench, "A0000000002329");
    ASSERT_FALSE(out.rows.empty());
    EXPECT_EQ(out.rows.back().text, "Check MEID store fail") << Rows(out.rows);
    EXPECT_EQ(out.verdict, "FAIL");
    EXPECT_EQ(bench.Handset().CountNv(kNvWrite, 1943), 0);
    EXPECT_FALSE(bench.Handset().Meid().has_value());
    // Told at start-up and again at the store step, each time naming the folder.
    const auto& messages = bench.Messages();
    ASSERT_EQ(messages.size(), 2u);
    for (const Message& m : messages) {
        EXPECT_EQ(m.title, "Warning");
        EXPECT_NE(m.text.find(store), std::string::npos) << m.text;
    }
}

// The entry has to exist before the write request leaves the station. If the order were reversed,
// a station stopped between the two would leave a handset with an MEID that the store would hand
// out again.
TEST(Cycle, StoreEntryIsOnDiskBeforeTheWriteGoesOut)
{
    StationBench bench;
    const fs::path entry = bench.StoreDir() / "A0000000002" / "A00000000023299.txt";
    // These are atomic because the simulator's callback may run on another thread than the test.
    std::atomic<bool> writeSeen = false;
    std::atomic<bool> entryBeforeWrite = false;
    // Once the write has reached the handset, the handset goes silent, so its read-back fails.
    bench.Handset().AfterWriteOf(1943, [&] {
        // The entry is looked for at the moment the write arrives; a look after the cycle could
        // not tell which of the two came first.
        entryBeforeWrite = fs::exists(entry);
        writeSeen = true;
        bench.Handset().SetSilent(true);
    });
    Outcome out;
    out.mainResult = bench.RunOperator([&] {
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        out.rows = bench.Table();
    });
    // This is checked first, because without a write the other flag would still be false and point
    // to the wrong cause.
    ASSERT_TRUE(writeSeen);
    EXPECT_TRUE(entryBeforeWrite);
    ASSERT_FALSE(out.rows.empty());
    EXPECT_EQ(out.rows.back().text, "Read MEID, ErrCode=ES28") << Rows(out.rows);

    // The MEID stays in that handset; the next empty one does not get it.
    bench.Handset().SetSilent(false);
    NextEmptyHandset(bench);
    const Outcome next = EnterMeid(bench, "A0000000002329");
    ASSERT_FALSE(next.rows.empty());
    EXPECT_EQ(next.rows.back().text, "MEID dumplicated") << Rows(next.rows);
    EXPECT_FALSE(bench.Handset().Meid().has_value());
}

TEST(Cycle, NumbersUseTheDecimalPointUnderAnyLocale)
{
    // The locale is declared before the bench, so it is in force for the bench's whole life and is
    // put back after the bench has gone. A decimal comma would also split the record's time row,
    // whose fields are separated by commas.
    DecimalCommaLocale locale;
    if (!locale.Usable()) GTEST_SKIP() << "no de_DE.UTF-8 locale and localedef could not make one (package locales)";
    StationBench bench;
    std::string ratio;
    Outcome out;
    out.mainResult = bench.RunOperator([&] {
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        out.rows = bench.Table();
        GetCtrlVal(Mainhandle(), MainPanel::kRatio, ratio);
    });
    ASSERT_FALSE(out.rows.empty());
    EXPECT_TRUE(std::regex_match(out.rows.back().result, std::regex(" ?[0-9]+\\.[0-9]{2}s"))) << out.rows.back().result;
    // One pass in one cycle is 100 percent, written with two decimals and a point.
    EXPECT_EQ(ratio, "100.00");
    const std::string record = ReadTextFile((bench.ProgramDir() / "Result" / "A00000000023299.txt").string());
    EXPECT_TRUE(std::regex_search(record, std::regex("14,Test time, ?[0-9]+\\.[0-9]{2}s\r\n"))) << record;
}

TEST(Cycle, SupplyThatWentAwayIsReportedAndOpenedAgainAtTheNextCycle)
{
    StationBench bench;
    Outcome gone;
    Outcome back;
    std::size_t messagesWhileGone = 0;
    bench.RunOperator([&] {
        // The supply goes away inside the operator's part, so start-up has already found it and
        // the loss is met by the cycle. It is back before the second entry, and no restart lies
        // between the two cycles.
        bench.Supply().SetReachable(false);
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        gone.rows = bench.Table();
        messagesWhileGone = bench.Messages().size();
        bench.Supply().SetReachable(true);
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        back.rows = bench.Table();
        back.verdict = bench.Verdict();
    });
    ASSERT_FALSE(gone.rows.empty());
    EXPECT_EQ(gone.rows.back().text, "Off current test (  0 u) ErrCode=ES03") << Rows(gone.rows);
    // One box for the lost connection, and the count taken again after the second cycle shows that
    // the successful reconnection adds none.
    ASSERT_EQ(messagesWhileGone, 1u);
    EXPECT_EQ(bench.Messages()[0].title, "Error");
    EXPECT_EQ(bench.Messages()[0].text.rfind("The power supply cannot be reached (", 0), 0u)
        << bench.Messages()[0].text;
    EXPECT_EQ(bench.Messages().size(), 1u);
    EXPECT_EQ(back.verdict, "PASS") << Rows(back.rows);
    EXPECT_EQ(bench.Handset().Meid().value_or(""), "A0000000002329");
}

TEST(Cycle, BadCheckDigitTouchesNoHandsetAndMeasuresNothing)
{
    StationBench bench;
    // With a length of 15 the check digit is part of the entry. The right one for A0000000002329
    // is 9, so the entry ending in A below has to be refused.
    bench.Station().Set("MEIDlenth", "15");
    size_t commandsBefore = 0;
    Outcome out;
    out.mainResult = bench.RunOperator([&] {
        // The count is taken after start-up has spoken to the supply, so that any later difference
        // is the cycle's doing.
        commandsBefore = bench.Supply().Commands().size();
        bench.TypeMeid("A0000000002329A");
        bench.PressEnter();
        out.rows = bench.Table();
    });
    // Two rows: Start testing and the refusal. The entry is judged before the supply or the
    // handset is touched, which the two counts below confirm.
    ASSERT_EQ(out.rows.size(), 2u) << Rows(out.rows);
    EXPECT_EQ(out.rows[1].text, "Check MEID fail  ErrCode=ES32");
    EXPECT_EQ(out.rows[1].result, "FAIL");
    EXPECT_EQ(bench.Handset().Connections(), 0);
    const auto commands = bench.Supply().Commands();
    EXPECT_GT(commandsBefore, 0u) << "the supply was identified at start-up";
    EXPECT_EQ(commands.size(), commandsBefore) << "the cycle sent the supply " << commands.back();
}

TEST(Cycle, EntryThatCouldNameAPathTouchesNoHandsetAndNoFileOutsideTheResultFolder)
{
    StationBench bench;
    std::vector<Outcome> outs;
    // The first four hold quotes, slashes, dots or a backslash, which would matter if the entry
    // became part of a file name. The last is harmless in a path but has a G, which is no
    // hexadecimal digit.
    const std::vector<std::string> entries = {"A000'000002329", "../../x/00002", "A0000000.2329.", "A000\"0\\002329",
                                              "A000000000G329"};
    bench.RunOperator([&] {
        for (const std::string& entry : entries) {
            bench.TypeMeid(entry);
            bench.PressEnter();
            outs.push_back({0, bench.Table(), bench.Verdict(), 0});
        }
    });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i]);
        ASSERT_FALSE(outs[i].rows.empty());
        EXPECT_EQ(outs[i].rows.back().text, "Check MEID fail  ErrCode=ES32") << Rows(outs[i].rows);
        EXPECT_EQ(outs[i].verdict, "FAIL");
    }
    EXPECT_EQ(bench.Handset().Connections(), 0);
    // The search starts one level above the station's folder. An entry with "../../" taken as a
    // name under Result would leave its file there, outside the folder the station works in.
    for (const auto& entry : fs::recursive_directory_iterator(bench.ProgramDir().parent_path()))
        EXPECT_EQ(entry.path().filename().string().find_first_of("'\"\\"), std::string::npos) << entry.path();
    // Each such cycle is recorded and counted, in the day's file of cycles without an MEID.
    EXPECT_TRUE(bench.Messages().empty());
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(bench.ProgramDir() / "Result"))
        if (entry.path().extension() != ".jsonl") files.push_back(entry.path()); // the cycle records' file
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex("NoMEID-20[0-9]{6}\\.txt"))) << files[0];
    const std::string records = ReadTextFile(files[0].string());
    std::size_t count = 0;
    // The search goes on one character behind the last find, so each record's result line is
    // counted once; five refused entries must give five.
    for (std::size_t at = records.find("Result             =FAIL\r\n"); at != std::string::npos;
         at = records.find("Result             =FAIL\r\n", at + 1))
        ++count;
    EXPECT_EQ(count, entries.size()) << records;
    EXPECT_NE(records.find("MEID          \t   =A000000000G329\r\n"), std::string::npos) << records;
    EXPECT_EQ(ReadTextFile((bench.ProgramDir() / "TotalFail.txt").string()).substr(0, 1), "5");
}

TEST(Cycle, RefusedEntryLeavesAnEmptyFocusedBoxForTheNextScan)
{
    StationBench bench;
    bench.Station().Set("MEIDlenth", "15");
    // "left" starts with a text and "active" with 0, so the expected values below must really have
    // come from the panel.
    std::vector<TableRow> rows;
    std::string left = "unread";
    int active = 0;
    bench.RunOperator([&] {
        bench.TypeMeid("A0000000002329A");
        // The focus is taken away from the input box on purpose; finding it there afterwards
        // proves that the refused cycle put it back.
        SetActiveCtrl(Mainhandle(), MainPanel::kResultTable); // the operator looked at the table
        bench.PressEnter();
        rows = bench.Table();
        GetCtrlVal(Mainhandle(), MainPanel::kInputMEID, left);
        GetActiveCtrl(Mainhandle(), active);
    });
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().text, "Check MEID fail  ErrCode=ES32");
    EXPECT_EQ(left, "") << "the next scan's characters must fit";
    EXPECT_EQ(active, MainPanel::kInputMEID) << "the next scan goes into the box";
}

// A record that does not fit must vanish entirely, be reported and stay out of the counters, so
// that the counters agree with the records on disk. The first cycle appends to an existing file,
// the second needs a new one.
TEST(Cycle, RecordThatDoesNotFitIsLostWholeSaysSoAndIsNotCounted)
{
    StationBench bench;
    const std::string results = (bench.ProgramDir() / "Result").string();
    fs::create_directories(results);
    FullDisk disk(results);
    const std::string earlier(4000, 'e'); // room for part of a record in the file's last page
    const std::string file = results + "/A00000000023299.txt";
    WriteTextFile(file, earlier);
    // The disk is filled after the earlier file is written. That file takes 4000 bytes, so a page
    // of 4096 leaves 96: the record's beginning still fits and would stay behind if a failed write
    // were not undone.
    disk.Fill();

    std::string passShown;
    std::string verdict;
    bench.RunOperator([&] {
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        verdict = bench.Verdict();
        GetCtrlVal(Mainhandle(), MainPanel::kPassCount, passShown);
        bench.TypeMeid("A0000000002330"); // a new result file on the full disk
        bench.PressEnter();
    });
    // The handset did pass, so the verdict stands although its record is lost; it is the count
    // that is held back.
    EXPECT_EQ(verdict, "PASS");
    EXPECT_EQ(ReadTextFile(file), earlier) << "no part of the record stays";
    const Message lost{"Waining", "The result file " + file + " is not written: disk full, record lost!"};
    ASSERT_FALSE(bench.Messages().empty());
    EXPECT_EQ(bench.Messages().front(), lost);
    EXPECT_EQ(passShown, "0");
    EXPECT_FALSE(fs::exists(bench.ProgramDir() / "TotalPass.txt"));
    EXPECT_FALSE(fs::exists(bench.ProgramDir() / "TotalFail.txt"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(results)) names.push_back(entry.path().filename().string());
    // The file that fills the disk lies in the same folder and is taken out before the names are
    // compared.
    std::erase(names, ".filler");
    EXPECT_EQ(names, std::vector<std::string>{"A00000000023299.txt"}) << "no empty result file is left";
}

// The counter is made impossible to write, and the box that reports this marks the moment of
// counting. Reading the result file from inside that box shows what was on disk by then, which a
// look after the cycle could not.
TEST(Cycle, TheRecordIsOnDiskBeforeTheCycleIsCounted)
{
    StationBench bench;
    fs::create_directories(bench.ProgramDir() / "TotalPass.txt" / "kept"); // the counter cannot be written
    MessageRecorder messages;
    // If the box does not come, this text stays and the checks below fail with it in their
    // message.
    std::string recordAtCounting = "no box";
    messages.OnMessage([&](const Message& box) {
        if (box.text == "Create the PASS/FAIL file is error!")
            recordAtCounting = ReadTextFile((bench.ProgramDir() / "Result" / "A00000000023299.txt").string());
    });
    bench.RunOperator([&] {
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
    });
    EXPECT_NE(recordAtCounting.find("Result             =PASS"), std::string::npos) << recordAtCounting;
    EXPECT_TRUE(recordAtCounting.ends_with("[End]\r\n"));
}

// Without a database the station cannot hand out an MEID, so a cycle in the allocated mode has to
// fail and say so. It is started with the Start button, as there is nothing to scan.
TEST(Cycle, StandAloneStationCannotAllocate)
{
    // The box speaks the station's language, its title too.
    const struct {
        const char* language;
        const char* checkSpc;
        Message box;
    } cases[] = {{"ENGLISH", "Check SPC", {"Note", "Can not connect to Database"}},
                 {"CHINESE", "校验SPC", {"提示", "没有连接数据库"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Each language gets a bench of its own, because the setting is taken at start-up and the
        // second cycle must not meet the files of the first.
        StationBench bench;
        bench.Station().Set("AutoAllocateMEID", "1");
        bench.Station().Set("Language", c.language);
        Outcome out;
        out.mainResult = bench.RunOperator([&] {
            bench.ClickStart();
            out.rows = bench.Table();
            out.verdict = bench.Verdict();
        });
        ASSERT_FALSE(out.rows.empty());
        EXPECT_EQ(out.rows.back().text, c.checkSpc) << Rows(out.rows);
        EXPECT_EQ(out.verdict, "FAIL");
        const auto& messages = bench.Messages();
        // The box is searched for among all that were shown; its place in their order is not part
        // of this test.
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const Message& m) { return m == c.box; }));
        EXPECT_FALSE(bench.Handset().Meid().has_value());
    }
}

// The Start button is made visible and pressed with an MEID already in the box. In entry mode that
// must start nothing: the table stays empty and the handset is not connected to.
TEST(Cycle, CommitAloneStartsNoCycleInEntryMode)
{
    StationBench bench;
    Outcome out;
    out.mainResult = bench.RunOperator([&] {
        bench.TypeMeid("A0000000002329");
        SetCtrlVisible(Mainhandle(), MainPanel::kStart, true);
        bench.ClickStart();
        out.rows = bench.Table();
    });
    EXPECT_TRUE(out.rows.empty()) << Rows(out.rows);
    EXPECT_EQ(bench.Handset().Connections(), 0);
}

// An input mode that is neither entered nor allocated MEIDs left Enter ignored, or let the
// menu start a scanned cycle without an MEID: start-up refuses it, naming the key.
TEST(Cycle, InputModeOtherThanZeroOrOneRefusesStartUp)
{
    StationBench bench;
    bench.Station().Set("AutoAllocateMEID", "2");
    bool started = false;
    // A refused start-up returns 1 and does not reach the operator's part, which the flag shows.
    EXPECT_EQ(bench.RunOperator([&] { started = true; }), 1);
    EXPECT_FALSE(started);
    EXPECT_EQ(bench.Handset().Connections(), 0);
    ASSERT_FALSE(bench.Messages().empty());
    EXPECT_EQ(bench.Messages()[0].title, "System Config File");
    EXPECT_TRUE(bench.Messages()[0].text.starts_with("AutoAllocateMEID in ")) << bench.Messages()[0].text;
}

// A second entry and a quit both arrive in the middle of a cycle. The entry has to be dropped and
// the quit put off until the cycle has ended, or a handset could be left half written and without
// a record.
TEST(Cycle, QuitAndSecondStartDuringACycleWaitForItsEnd)
{
    StationBench bench;
    Outcome out;
    int quitsDuringCycle = 0;
    out.mainResult = bench.RunOperator([&] {
        // Both arrive while the cycle's rows and waits let the window handle events.
        PostDeferredCall([&] {
            bench.TypeMeid("12345678ABCDEF");
            bench.PressEnter();
            Quit(Mainhandle(), 0, kEventCommit, nullptr, 0, 0);
            // This line is reached when Quit has come back to its caller, so the count of 1 shows
            // that the quit was really made during the cycle.
            ++quitsDuringCycle;
        });
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        out.rows = bench.Table();
        out.verdict = bench.Verdict();
    });
    EXPECT_EQ(out.mainResult, 0);
    EXPECT_EQ(quitsDuringCycle, 1);
    EXPECT_EQ(out.verdict, "PASS");
    ASSERT_FALSE(out.rows.empty());
    EXPECT_EQ(out.rows.back().text, "Test time");
    const std::string record = ReadTextFile((bench.ProgramDir() / "Result" / "A00000000023299.txt").string());
    // The search starts at 1 to step over the record's own heading at 0; a second heading would
    // mean a second cycle for this MEID.
    EXPECT_EQ(record.find("[HEAD]", 1), std::string::npos) << "one record only";
    EXPECT_EQ(bench.Handset().Meid().value_or(""), "A0000000002329");
    EXPECT_FALSE(fs::exists(bench.ProgramDir() / "Result" / "12345678ABCDEF2.txt"));
}

TEST(Cycle, BoxesOfTheRunningCycleAreShownAfterQuit)
{
    StationBench bench;
    fs::create_directories(bench.ProgramDir() / "TotalPass.txt"); // the counter cannot be written
    std::vector<std::string> seen;
    Outcome out;
    out.mainResult = bench.RunOperator([&] {
        // Real boxes, read and closed by the operator.
        const MessageHandler recorder = SetMessageHandler({});
        QTimer operatorEye;
        QObject::connect(&operatorEye, &QTimer::timeout, [&] {
            // A modal box runs its own event loop, so this timer keeps firing while the cycle
            // stands still in the box. It notes the text and closes the box; without that the test
            // would hang.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen.push_back(box->text().toStdString());
                box->accept();
            }
        });
        operatorEye.start(5);
        // The quit is queued before the cycle starts and so comes before the counter's box near
        // its end. That box must still be shown, although the station is about to close.
        PostDeferredCall([] { Quit(Mainhandle(), 0, kEventCommit, nullptr, 0, 0); });
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        out.verdict = bench.Verdict();
        SetMessageHandler(recorder);
    });
    EXPECT_EQ(out.mainResult, 0);
    EXPECT_EQ(out.verdict, "PASS");
    EXPECT_EQ(seen, std::vector<std::string>{"Create the PASS/FAIL file is error!"});
}

namespace {
// A second product OTHER beside DEMO: a copy of DEMO's settings with its own software
// version, and its system settings file as DEMO's stands now.
void AddOtherProduct(StationBench& bench, const std::string& softwareVersion)
{
    StationFolder& demo = bench.Station();
    // DEMO's system settings are written to disk first, because the copy is made from the file.
    // Settings changed after this call stay DEMO's own.
    demo.WriteSystemFile();
    const std::string folder = demo.Dir() + "/config/OTHER/";
    std::string system = ReadTextFile(demo.SystemFile());
    // The section is named after the product, so the six characters of "[DEMO]" are exchanged
    // along with the folder and file names.
    system.replace(system.find("[DEMO]"), 6, "[OTHER]");
    WriteTextFile(folder + "OTHER_system.ini", system);
    std::string product = ReadTextFile(demo.ProductFile());
    // "SoftwareVersion=" is 16 characters long; the value behind it is replaced up to the line end
    // and the rest of the file stays.
    const std::size_t version = product.find("SoftwareVersion=") + 16;
    product.replace(version, product.find('\n', version) - version, softwareVersion);
    WriteTextFile(folder + "OTHER_config.txt", product);
}
} // namespace

TEST(Cycle, CycleStartedWhileTheConfigPanelIsOpenUsesTheSettingsInMemory)
{
    StationBench bench;
    AddOtherProduct(bench, "OTHER_SW");
    Outcome out;
    out.mainResult = bench.RunOperator([&] {
        bench.ChooseMenu(MainPanel::kConfigMenu);
        // The product is chosen in the list but not confirmed. The cycle is expected to use the
        // settings as they now stand in memory, and the failing row proves it by naming OTHER_SW
        // as the version that was set.
        ChooseListItem(ConfigPanelHandle(), ConfigPanel::kProduct, "OTHER");
        ASSERT_GT(ConfigPanelHandle(), 0);
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        out.rows = bench.Table();
        out.verdict = bench.Verdict();
    });
    EXPECT_EQ(out.mainResult, 0);
    ASSERT_FALSE(out.rows.empty());
    EXPECT_EQ(out.rows.back().text, "Check SW ver(Read SW_VER:SIM_V1.00,SET:OTHER_SW) ErrCode=ES08") << Rows(out.rows);
    EXPECT_EQ(out.verdict, "FAIL");
    EXPECT_TRUE(bench.Messages().empty());
}

// The choice and the click on OK both fall into a running cycle. A PASS shows that the cycle kept
// DEMO's version, since the handset's SIM_V1.00 would have failed against OTHER_SW.
TEST(Cycle, ConfirmingDuringACycleIsRefusedAndTheCycleKeepsItsSettings)
{
    StationBench bench;
    AddOtherProduct(bench, "OTHER_SW");
    Outcome out;
    int panelAfterCycle = 0;
    out.mainResult = bench.RunOperator([&] {
        bench.ChooseMenu(MainPanel::kConfigMenu);
        // Arrive while the cycle's rows let the window handle events.
        PostDeferredCall([] {
            ChooseListItem(ConfigPanelHandle(), ConfigPanel::kProduct, "OTHER");
            QTest::mouseClick(CtrlWidget(ConfigPanelHandle(), ConfigPanel::kOK), Qt::LeftButton);
        });
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        out.verdict = bench.Verdict();
        panelAfterCycle = ConfigPanelHandle();
    });
    EXPECT_EQ(out.verdict, "PASS");
    EXPECT_GT(panelAfterCycle, 0) << "the panel stays open";
    ASSERT_EQ(bench.Messages().size(), 2u);
    EXPECT_EQ(bench.Messages()[0].text, "A test is running; change the settings when it has ended.");
    // The file that names the current product is unchanged, so the next start-up would load DEMO
    // as before.
    EXPECT_EQ(ReadTextFile(bench.Station().StationFile()), "CurrentProductName=DEMO\n");
}

TEST(Cycle, ConfirmedProductsPortPatternIsFollowedByTheNextCycle)
{
    StationBench bench;
    AddOtherProduct(bench, "SIM_V1.00");
    // This comes after the copy was made, so it gives DEMO alone a pattern that matches no port.
    // The cycle can pass just by following OTHER's pattern, and it would fail if the one loaded at
    // start-up were still in use.
    bench.Station().SetCommon("DiagPortPattern", (bench.ProgramDir() / "no-such-tty%d").string());
    Outcome out;
    out.mainResult = bench.RunOperator([&] {
        bench.ChooseMenu(MainPanel::kConfigMenu);
        ChooseListItem(ConfigPanelHandle(), ConfigPanel::kProduct, "OTHER");
        QTest::mouseClick(CtrlWidget(ConfigPanelHandle(), ConfigPanel::kOK), Qt::LeftButton);
        // Handle 0 means that the panel has closed, so the confirmation was accepted before the
        // cycle starts.
        ASSERT_EQ(ConfigPanelHandle(), 0);
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        out.rows = bench.Table();
        out.verdict = bench.Verdict();
    });
    EXPECT_EQ(out.mainResult, 0);
    EXPECT_EQ(out.verdict, "PASS") << Rows(out.rows);
    EXPECT_EQ(bench.Handset().Meid().value_or(""), "A0000000002329");
}

TEST(Cycle, DatabaseStartRefusesWithoutConnection)
{
    StationBench bench;
    Outcome out;
    out.mainResult = bench.RunOperator([&] {
        bench.TypeMeid("A0000000002329");
        // The start command of the menu needs the database, even with an MEID already in the input
        // box. It is refused with one box and leaves no row, no record and no count.
        bench.ChooseMenu(MainPanel::kStartMenu);
        out.rows = bench.Table();
    });
    EXPECT_TRUE(out.rows.empty()) << Rows(out.rows);
    ASSERT_EQ(bench.Messages().size(), 1u);
    EXPECT_EQ(bench.Messages()[0].title, "Warn");
    EXPECT_EQ(bench.Messages()[0].text, "Not Connect to SQL server !");
    EXPECT_FALSE(fs::exists(bench.ProgramDir() / "TotalFail.txt"));
    EXPECT_TRUE(fs::is_empty(bench.ProgramDir() / "Result"));
}

TEST(StartUp, IdentifiesEachSupplyBehindAnAliasAndInstallsItsOperations)
{
    using ReadCurrent = int (*)(int, InstrumentError&);
    using Port2 = int (*)(int, int, double, double, InstrumentError&);
    // For each supply model, the type number and the functions that start-up must install. The
    // E3631A has its own current reading but shares the second-port function with the Agilent
    // 66xxx models; the four Keithley models share both.
    const struct {
        const char* model;
        int type;
        ReadCurrent read;
        Port2 port2;
    } cases[] = {
        {"E3631A", 0, Read_Current_AgilentE3631A, SwitchPowerSupplyPort2_Agilent66309},
        {"66319B", 1, Read_Current_Agilent66309, SwitchPowerSupplyPort2_Agilent66309},
        {"66309D", 2, Read_Current_Agilent66309, SwitchPowerSupplyPort2_Agilent66309},
        {"66311B", 3, Read_Current_Agilent66309, SwitchPowerSupplyPort2_Agilent66309},
        {"66312A", 4, Read_Current_Agilent66309, SwitchPowerSupplyPort2_Agilent66309},
        {"2306", 5, Read_Current_Keithley2306, SwitchPowerSupplyPort2_2306},
        {"2304A", 6, Read_Current_Keithley2306, SwitchPowerSupplyPort2_2306},
        {"2303", 7, Read_Current_Keithley2306, SwitchPowerSupplyPort2_2306},
        {"2302", 8, Read_Current_Keithley2306, SwitchPowerSupplyPort2_2306},
    };
    for (const auto& c : cases) {
        StationBench bench(c.model);
        // The type is global and would keep the value of the model before. Setting it to -1 makes
        // sure that this start-up has set it.
        PowerSupply_type = -1;
        // The operator does nothing, so everything checked here comes from start-up alone.
        EXPECT_EQ(bench.RunOperator([] {}), 0) << c.model;
        EXPECT_EQ(PowerSupply_type, c.type) << c.model;
        EXPECT_EQ(tsLib.Read_Current, c.read) << c.model;
        EXPECT_EQ(tsLib.SwitchPowerSupplyPort2, c.port2) << c.model;
        const auto commands = bench.Supply().Commands();
        EXPECT_NE(std::find(commands.begin(), commands.end(), "*IDN?\n"), commands.end()) << c.model;
        EXPECT_TRUE(bench.Messages().empty()) << c.model;
    }
}

// While the supply keeps silent, the station shows Connecting with its input box and Start button
// dimmed, and an entry typed then must be lost, not kept for later. Giving up on the supply ends
// that state and opens the box for entry.
TEST(StartUp, SilentSupplyShowsConnectingAndTakesNoEntryUntilReady)
{
    StationBench bench;
    bench.Supply().SetFault(supply_sim::SupplyFault::Silent);
    std::string verdictWhileConnecting;
    bool inputDimmed = false;
    bool startDimmed = false;
    // A named std::function, because the call posts itself again until the station has sent *OPC?
    // and is waiting for the answer. It holds references to the locals above, so it has to run
    // before this test returns.
    std::function<void()> whileConnecting = [&] {
        const auto sent = bench.Supply().Commands();
        if (std::find(sent.begin(), sent.end(), "*OPC?\n") == sent.end()) {
            PostDeferredCall(whileConnecting); // not waiting for the supply yet
            return;
        }
        verdictWhileConnecting = bench.Verdict();
        GetCtrlDimmed(Mainhandle(), MainPanel::kInputMEID, inputDimmed);
        GetCtrlDimmed(Mainhandle(), MainPanel::kStart, startDimmed);
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        // The state is read and the entry tried before this line, since losing the supply ends the
        // connecting state they are meant to meet.
        bench.Supply().SetReachable(false); // ends the wait at once: the open fails
    };
    PostDeferredCall(whileConnecting);
    std::vector<TableRow> rows;
    // The text "?" and the flag set to true differ from what is expected, so the checks below
    // cannot pass on values that were not read.
    std::string input = "?";
    std::string verdict;
    bool inputDimmedWhenReady = true;
    bench.RunOperator([&] {
        rows = bench.Table();
        GetCtrlVal(Mainhandle(), MainPanel::kInputMEID, input);
        GetCtrlDimmed(Mainhandle(), MainPanel::kInputMEID, inputDimmedWhenReady);
        verdict = bench.Verdict();
    });
    EXPECT_EQ(verdictWhileConnecting, "Connecting");
    EXPECT_TRUE(inputDimmed);
    EXPECT_TRUE(startDimmed);
    EXPECT_TRUE(rows.empty()) << Rows(rows);
    EXPECT_EQ(input, "");
    EXPECT_FALSE(inputDimmedWhenReady);
    EXPECT_NE(verdict, "Connecting");
    EXPECT_EQ(bench.Handset().Connections(), 0);
    ASSERT_EQ(bench.Messages().size(), 1u);
    EXPECT_EQ(bench.Messages()[0].text, "Open Power Supply Fail!");
}

// With supply control switched off, start-up must not even ask the supply for its identity. The
// read function has to be null, so that no operation of a supply found by an earlier run in this
// process is used.
TEST(StartUp, WithoutSupplyControlNoInstrumentIsTouched)
{
    StationBench bench;
    bench.Station().SetCommon("GPIB_control", "0");
    EXPECT_EQ(bench.RunOperator([] {}), 0);
    EXPECT_TRUE(bench.Supply().Commands().empty());
    EXPECT_EQ(tsLib.Read_Current, nullptr);
}

} // namespace
