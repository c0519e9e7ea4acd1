// The operator's screen as an operator meets it: the real window on Qt's offscreen
// platform, keys sent as a keyboard (or a foot switch) sends them, the verdict's colours,
// the measurement panel, the cause line and the status line, a frozen supply, and the
// window on a screen of 1024 x 768, whose pictures after a PASS and a FAIL in both
// languages are the README's (written to docs/screens by every run).
#include "station_fixture.h"

#include "main_window.h"
#include "meid.h"
#include "meid_panels.h"
#include "panel.h"
#include "panel_widgets.h"
#include "sqllib.h"
#include "station_database.h"
#include "verdict_display.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What a keyboard sends goes to the control that has the keyboard, else to the window.
void PressKey(Qt::Key key)
{
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) target = PanelWindow(Mainhandle());
    // The click is delivered before keyClick returns, so the tests read the table, the verdict and
    // the handset straight after it.
    QTest::keyClick(target, key);
}

// Reads a control as text from the main panel. The bars hold numbers, so the tests read those with
// GetCtrlVal into an int instead.
std::string Shown(int control)
{
    std::string text;
    GetCtrlVal(Mainhandle(), control, text);
    return text;
}

// Joins a table into "number,text,result" lines for the messages of failed checks, so that a
// failure shows how far the cycle went.
std::string Rows(const std::vector<TableRow>& rows)
{
    std::string all;
    for (const auto& r : rows) all += std::to_string(r.number) + "," + r.text + "," + r.result + "\n";
    return all;
}

// The WCAG contrast ratio of two colours 0xRRGGBB.
double Contrast(int a, int b)
{
    // Shifts of 16, 8 and 0 take red, green and blue in turn. Each is scaled to 0..1 and made
    // linear before it is weighted, so black gives 0 and white gives 1.
    const auto luminance = [](int color) {
        double sum = 0;
        const double weights[] = {0.2126, 0.7152, 0.0722};
        for (int i = 0; i < 3; ++i) {
            const double c = ((color >> (16 - 8 * i)) & 0xFF) / 255.0;
            sum += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour the window paints at a point of the verdict's box (its text and colours as
// the operator sees them).
int PaintedVerdict(int x, int y)
{
    // grab() renders the box alone, so x and y count from its own top left corner. The mask below
    // drops the alpha byte, which leaves a value that compares directly with a 0xRRGGBB colour.
    const QImage image = CtrlWidget(Mainhandle(), MainPanel::kVerdict)->grab().toImage();
    return static_cast<int>(image.pixel(x, y) & 0xFFFFFFu);
}

// Lets the bench's one simulated handset stand for the next one on the fixture: item 1943 is
// erased and the process flags are put back before another cycle runs on it.
void NextEmptyHandset(StationBench& bench)
{
    bench.Handset().EraseItem(1943);
    bench.Handset().SetProcessCtrl({1, 1, 0, 0, 0, 0, 0, 0});
}

// The process id keeps apart test programs that run at the same time, and the counter keeps apart
// the tests of one program: process 4321 gets S4321_1, then S4321_2. The pool's table is created
// under this name, so a repeated name would meet the rows of another test.
std::string UniqueProduct()
{
    static int count = 0;
    return "S" + std::to_string(getpid()) + "_" + std::to_string(++count);
}

// The allocated mode on an SQLite pool of its own.
class AllocatedScreen : public ::testing::Test {
protected:
    AllocatedScreen() : bench_("66309D", UniqueProduct()) {}

    // An empty pool for the test that asks for one.
    virtual bool WithPool() const { return true; }

    void SetUp() override
    {
        const SetUpLock lock;
        PrepareStationDatabase(Backend::kSqlite, database_);
        // A failed assertion or a skip inside PrepareStationDatabase leaves only that function, so
        // SetUp has to look for it and stop by itself.
        if (HasFatalFailure() || IsSkipped()) return;
        StationFolder& station = bench_.Station();
        const std::string product = station.Product();
        station.Set("ConnectServer", "1");
        station.Set("AutoAllocateMEID", "1");
        station.SetCommon("LabelPrinter", "file:" + (bench_.ProgramDir() / "label.out").string());
        station.SetProductLine("ServerName", database_.server);
        WriteTextFile(bench_.ProgramDir() / "config" / product / ("label_" + product + ".txt"), "<MEIDC>\r\n");
        // The table and its MEIDs are made over a connection of the test's own, before any
        // RunOperator. It is closed again below, and the station then connects through the
        // settings written above.
        ASSERT_EQ(SQLConnect(database_.server.c_str(), "REVEZA", "", ""), SQLLIB_OK);
        ASSERT_EQ(SQL_CreateTable(product.c_str()), SQLLIB_OK);
        // The first number of the range is the first one handed out, which the tests rely on when
        // they expect A0000000100000. With both ends counted the range holds 256 numbers, far more
        // than a test uses.
        char start[16] = "A0000000100000";
        char end[16] = "A00000001000FF";
        if (WithPool()) {
            EXPECT_EQ(SQLAllocateMEID(start, end, product.c_str(), "WO1"), SQLLIB_OK);
        }
        SQLDisConnect();
    }

    StationBench bench_;
    StationDatabase database_;
};

// Runs three cycles in one session, one for each key, and copies the results out after each,
// because the next cycle starts the table afresh. During the third cycle a second F5 arrives,
// which must change nothing but the status line.
TEST_F(AllocatedScreen, SpaceEnterAndTheStartKeyEachStartACycleAndAStartDuringOneIsIgnored)
{
    struct Press {
        const char* name;
        Qt::Key key;
        std::vector<TableRow> rows;
        std::string verdict;
        std::string inHandset;
    };
    std::vector<Press> presses = {
        {"Space", Qt::Key_Space, {}, {}, {}}, {"Enter", Qt::Key_Return, {}, {}, {}}, {"F5", Qt::Key_F5, {}, {}, {}}};
    std::string statusDuringCycle;
    bench_.RunOperator([&] {
        std::uint8_t serial = 0;
        for (Press& press : presses) {
            NextEmptyHandset(bench_);
            // The serial number ends in 1, 2 and 3 for the three presses, so the station never
            // meets the same handset twice.
            bench_.Handset().SetSerialNumber({1, 2, 3, ++serial}); // a handset of its own
            // The call is queued before the key is pressed, because PressKey below returns only
            // when the cycle is over. It runs once the cycle lets events through.
            if (press.key == Qt::Key_F5) {
                // The foot switch again while the cycle runs.
                PostDeferredCall([&] {
                    PressKey(Qt::Key_F5);
                    statusDuringCycle = Shown(MainPanel::kStatusLine);
                });
            }
            PressKey(press.key);
            press.rows = bench_.Table();
            press.verdict = bench_.Verdict();
            // An unwritten handset yields "none", which matches no expected MEID and reads clearly
            // in a failure.
            press.inHandset = bench_.Handset().Meid().value_or("none");
        }
    });
    // The pool hands out its numbers in ascending order, one for each cycle. A press that started
    // nothing, or one that took two numbers, would put the later handsets out of step with this
    // list.
    const char* expected[] = {"A0000000100000", "A0000000100001", "A0000000100002"};
    for (std::size_t i = 0; i < presses.size(); ++i) {
        SCOPED_TRACE(presses[i].name);
        ASSERT_FALSE(presses[i].rows.empty());
        EXPECT_EQ(presses[i].rows.front().text, "Start testing");
        EXPECT_EQ(presses[i].verdict, "PASS") << Rows(presses[i].rows);
        EXPECT_EQ(presses[i].inHandset, expected[i]);
    }
    EXPECT_EQ(statusDuringCycle, "A test is running: this start is ignored");
    const std::string product = bench_.Station().Product();
    const std::string record = ReadTextFile(bench_.ProgramDir() / "Result" / "A00000001000027.txt");
    EXPECT_EQ(record.find("[HEAD]", 1), std::string::npos) << "one cycle for two presses";
}

// F5 is pressed first, while no cycle has run yet, so an empty table proves that it started
// nothing. F9 then shows that the station does react to a start key.
TEST_F(AllocatedScreen, AStartKeyOfTheSettingsReplacesF5)
{
    bench_.Station().SetCommon("StartKey", "F9");
    std::vector<TableRow> afterF5;
    std::vector<TableRow> afterF9;
    std::string ready;
    bench_.RunOperator([&] {
        ready = Shown(MainPanel::kStatusLine);
        PressKey(Qt::Key_F5);
        afterF5 = bench_.Table();
        PressKey(Qt::Key_F9);
        afterF9 = bench_.Table();
    });
    // In the allocated mode the MEID comes from the pool, so the ready text asks for START and not
    // for a scan.
    EXPECT_EQ(ready, "Place the next handset and press START");
    EXPECT_TRUE(afterF5.empty()) << Rows(afterF5);
    ASSERT_FALSE(afterF9.empty());
    // "Test time" is the closing row of a cycle that ran to its end, so the key did more than
    // begin one.
    EXPECT_EQ(afterF9.back().text, "Test time") << Rows(afterF9);
}

TEST_F(AllocatedScreen, LabelPrinterWithoutACupsQueueIsNamedWithWhatToDo)
{
    if (std::getenv("MEID_TEST_CUPS") == nullptr)
        GTEST_SKIP() << "needs the CUPS scheduler of scripts/test-cups.sh (scripts/test.sh starts it)";
    // A name without the "file:" prefix is taken as a CUPS queue, and this one must not exist in
    // the scheduler.
    bench_.Station().SetCommon("LabelPrinter", "zebra-not-added");
    std::string cause;
    std::string inHandset;
    bench_.RunOperator([&] {
        PressKey(Qt::Key_F5);
        cause = Shown(MainPanel::kCauseLine);
        inHandset = bench_.Handset().Meid().value_or("none");
    });
    // The handset holds its MEID although the label failed. That is why the cause line asks only
    // for PrintLabel and not for another cycle.
    EXPECT_EQ(inHandset, "A0000000100000");
    EXPECT_EQ(cause, "Label printer zebra-not-added: no such CUPS queue (lpstat -p lists the queues); the handset is "
                     "written and recorded: press PrintLabel after fixing the printer");
}

// Its product table exists but holds no MEIDs. The override takes effect because SetUp runs after
// the object is fully built, when virtual calls reach the derived class.
class EmptyPoolScreen : public AllocatedScreen {
protected:
    bool WithPool() const override { return false; }
};

TEST_F(EmptyPoolScreen, EmptyPoolIsNamedWithWhatToDo)
{
    std::vector<TableRow> rows;
    std::string cause;
    bench_.RunOperator([&] {
        PressKey(Qt::Key_Space);
        rows = bench_.Table();
        cause = Shown(MainPanel::kCauseLine);
    });
    ASSERT_FALSE(rows.empty());
    // The exclamation mark is the full-width character, and the comparison is byte for byte, so an
    // ASCII one would not match.
    EXPECT_EQ(rows.back().text, "Allocat MEID fail！") << Rows(rows);
    EXPECT_EQ(cause, "The pool of " + bench_.Station().Product() +
                         " is empty: ask the line engineer to allocate MEIDs (meid-pool allocate …)");
    // The cause stands on the panel alone, with no message box that the operator would have to
    // close.
    EXPECT_TRUE(bench_.Messages().empty());
}

// Takes three looks at the box: during a cycle, after a PASS and after a FAIL. Each look notes the
// colours the control reports and a pixel it really paints, so a colour that is set but not drawn
// is noticed.
TEST(OperatorScreen, VerdictFillsItsBoxInColoursOfAtLeastFourAndAHalfToOne)
{
    StationBench bench;
    struct Seen {
        std::string text;
        int textColor = -1;
        int fieldColor = -1;
        int paintedEdge = -1;
    };
    std::vector<Seen> seen;
    const auto look = [&] {
        Seen s{bench.Verdict(), -1, -1, -1};
        GetCtrlTextColor(Mainhandle(), MainPanel::kVerdict, s.textColor);
        GetCtrlFieldColor(Mainhandle(), MainPanel::kVerdict, s.fieldColor);
        QWidget* box = CtrlWidget(Mainhandle(), MainPanel::kVerdict);
        s.paintedEdge = PaintedVerdict(6, box->height() - 6); // a corner of the box, far from its text
        seen.push_back(s);
    };
    const int ran = bench.RunOperator([&] {
        // Queued ahead of PressEnter, which returns only at the end of the cycle, so this look
        // becomes seen[0] and the other two follow in order.
        PostDeferredCall(look); // while the cycle runs
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        look();
        NextEmptyHandset(bench);
        // This mode makes the second cycle end in FAIL, which gives the third look its colours.
        bench.Handset().SetMode(1);
        bench.TypeMeid("A000000000232A");
        bench.PressEnter();
        look();
    });
    ASSERT_EQ(ran, 0);
    // The checks below index seen directly, so a look that never ran has to stop the test here.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, "Testing");
    EXPECT_EQ(seen[1].text, "PASS");
    EXPECT_EQ(seen[2].text, "FAIL");
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.text);
        // Colours that were never read stay -1. Contrast takes -1 as white, and white against
        // white gives 1, so a missing colour fails here too.
        EXPECT_GE(Contrast(s.textColor, s.fieldColor), 4.5);
        EXPECT_EQ(s.paintedEdge, s.fieldColor) << "the field fills the whole box";
    }
    // A colour counts as green when its green channel is more than twice each of the others.
    // 0x107030 passes, since 112 exceeds both 32 and 96, while white or grey never does. The red
    // test below works the same way.
    const auto green = [](int c) { return (c >> 8 & 0xFF) > 2 * (c >> 16 & 0xFF) && (c >> 8 & 0xFF) > 2 * (c & 0xFF); };
    const auto red = [](int c) { return (c >> 16 & 0xFF) > 2 * (c >> 8 & 0xFF) && (c >> 16 & 0xFF) > 2 * (c & 0xFF); };
    EXPECT_TRUE(green(seen[1].fieldColor)) << std::hex << seen[1].fieldColor;
    EXPECT_TRUE(red(seen[2].fieldColor)) << std::hex << seen[2].fieldColor;
    EXPECT_EQ(seen[1].textColor, 0xFFFFFF);
    EXPECT_EQ(seen[2].textColor, 0xFFFFFF);
}

TEST(OperatorScreen, MeasurementPanelShowsTheCurrentsBesideTheLimitsOfTheProductFile)
{
    StationBench bench;
    bench.Station().Set("OffCurrentLowlimit", "12");
    bench.Station().Set("OffCurrentHighlimit", "140");
    bench.Station().Set("PowerOnCurrentLowLimit", "30");
    bench.Station().Set("PowerOnCurrentHighLimit", "70");
    // The current is 75 mA against a high limit of 70, so the cycle fails at this measurement,
    // while the switched-off current stays within 12 to 140 uA. One run thus shows a good and a
    // bad value side by side.
    bench.Supply().SetOnCurrent(75e-3);
    std::string offLimits, onLimits, offValue, onValue;
    int offBar = -1, onBar = -1, onColor = -1;
    bool panelInView = false;
    std::string verdict;
    bench.RunOperator([&] {
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        verdict = bench.Verdict();
        offLimits = Shown(MainPanel::kOffLimits);
        onLimits = Shown(MainPanel::kOnLimits);
        offValue = Shown(MainPanel::kOffCurrent);
        onValue = Shown(MainPanel::kOnCurrent);
        GetCtrlVal(Mainhandle(), MainPanel::kOffBar, offBar);
        GetCtrlVal(Mainhandle(), MainPanel::kOnBar, onBar);
        GetCtrlTextColor(Mainhandle(), MainPanel::kOnCurrent, onColor);
        QWidget* panel = CtrlWidget(Mainhandle(), MainPanel::kMeasurements);
        // isVisible() stays true for a widget that is clipped away entirely, so the test also asks
        // for a region that is not empty.
        panelInView = panel->isVisible() && !panel->visibleRegion().isEmpty();
    });
    EXPECT_EQ(verdict, "FAIL");
    EXPECT_EQ(offLimits, "12 – 140 uA");
    EXPECT_EQ(onLimits, "30 – 70 mA");
    EXPECT_EQ(offValue, "50 uA");
    EXPECT_EQ(onValue, "75 mA");
    EXPECT_EQ(offBar, 50);
    // The bar stops at the high limit, 70 for a reading of 75, while the text beside it keeps the
    // true value.
    EXPECT_EQ(onBar, 70) << "a value above the high limit fills the bar";
    // The reading outside its limits takes the same red as the box of a FAIL verdict, so both
    // follow one table of colours.
    EXPECT_EQ(onColor, ColorsOf(VerdictState::Fail).field);
    EXPECT_TRUE(panelInView);
}

TEST(OperatorScreen, FrozenSupplyFailsTheCycleWithinTenSecondsNamingTheSupply)
{
    StationBench bench;
    qint64 failedAfterMs = -1;
    std::string statusWhileWaiting;
    std::vector<TableRow> rows;
    std::string cause;
    bench.RunOperator([&] {
        // The fault is set inside the session, when the station is already up, so the supply goes
        // silent under a running station and not at its start.
        bench.Supply().SetFault(supply_sim::SupplyFault::Silent);
        QElapsedTimer clock;
        // PressEnter blocks until the cycle ends, so a timer has to watch from within it. It fires
        // only while the cycle lets events through, which also shows that the window stays alive
        // during the wait.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Read once, after three seconds, when the station is well into its wait for the
            // supply.
            if (clock.elapsed() > 3000 && statusWhileWaiting.empty())
                statusWhileWaiting = Shown(MainPanel::kStatusLine);
            // Keeps the first moment at which FAIL is seen, to within the timer's 20 ms.
            if (failedAfterMs < 0 && bench.Verdict() == "FAIL") failedAfterMs = clock.elapsed();
        });
        watch.start(20);
        bench.TypeMeid("A0000000002329");
        clock.start();
        bench.PressEnter();
        rows = bench.Table();
        cause = Shown(MainPanel::kCauseLine);
    });
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().text, "Off current test (  0 u) ErrCode=ES03") << Rows(rows);
    // The time stays -1 if FAIL was never seen, and -1 would pass the upper bound below, so this
    // check has to come with it.
    EXPECT_GE(failedAfterMs, 0);
    EXPECT_LT(failedAfterMs, 10000);
    EXPECT_EQ(cause, "The supply at GPIB0::5 does not answer: check its power and cable, then press START");
    EXPECT_EQ(statusWhileWaiting, "Testing: measuring the switched-off current at the supply GPIB0::5");
    // The cycle ended at the switched-off current, before it opened any connection to the handset.
    EXPECT_EQ(bench.Handset().Connections(), 0) << "the handset is not blamed";
}

TEST(OperatorScreen, SilentHandsetIsWaitedForByItsPortAndNamedUnderTheVerdict)
{
    StationBench bench;
    bench.UseRealClock(); // the status line is read while the connection's retries take their time
    bench.Handset().SetSilent(true);
    std::string statusWhileWaiting;
    std::string cause;
    std::vector<TableRow> rows;
    bench.RunOperator([&] {
        QElapsedTimer clock;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Six seconds fall well inside the wait of up to 13 s that the status line announces,
            // so the text is read while the retries still go on.
            if (clock.elapsed() > 6000 && statusWhileWaiting.empty())
                statusWhileWaiting = Shown(MainPanel::kStatusLine);
        });
        watch.start(50);
        bench.TypeMeid("A0000000002329");
        clock.start();
        bench.PressEnter();
        rows = bench.Table();
        cause = Shown(MainPanel::kCauseLine);
    });
    const std::string port = bench.Handset().PortPattern();
    // Builds the device name the operator is shown by putting the port number where the pattern
    // has %d: a pattern "/tmp/com%d" with port 3 gives "/tmp/com3".
    const std::string device = port.substr(0, port.find("%d")) + std::to_string(bench.Handset().ComPort());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().text, "Connect Mobile ErrCode=ES02");
    EXPECT_EQ(statusWhileWaiting, "Testing: waiting for the handset to answer on " + device + " (up to 13 s)");
    EXPECT_EQ(cause, "The handset does not answer on " + device +
                         ": check that it is on the fixture and its cable plugged in, then press START");
}

TEST(OperatorScreen, MistypedBarcodeIsToldUnderTheVerdictAndScanDuringACycleIsCleared)
{
    StationBench bench;
    std::string cause;
    std::string statusAfterScanDuringCycle;
    // Starts as a text the box never holds, so that a read that did not happen cannot pass for an
    // empty box.
    std::string boxAfterCycle = "unread";
    std::vector<TableRow> second;
    bench.RunOperator([&] {
        // The Z is no hexadecimal digit, though the length of fourteen is right, so the entry is
        // refused for its characters.
        bench.TypeMeid("A00000000023Z9");
        bench.PressEnter();
        cause = Shown(MainPanel::kCauseLine);
        // Queued only after the mistyped entry has been dealt with, so it runs in the cycle
        // started below. It makes two scans: one ended by Enter, which is refused with a message,
        // and one left in the box, which must be gone when the cycle ends.
        PostDeferredCall([&] {
            bench.TypeMeid("A000000000232A");
            bench.PressEnter();
            statusAfterScanDuringCycle = Shown(MainPanel::kStatusLine);
            bench.TypeMeid("A000000000232B"); // scanned, no Enter yet
        });
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        second = bench.Table();
        boxAfterCycle = Shown(MainPanel::kInputMEID);
    });
    EXPECT_EQ(cause, "The entry is not an MEID of fourteen hexadecimal digits");
    EXPECT_EQ(statusAfterScanDuringCycle,
              "A test is running: the scanned text is cleared, scan it again when the test has ended");
    EXPECT_EQ(boxAfterCycle, "");
    ASSERT_FALSE(second.empty());
    // The running cycle reached its closing row, so the two scans did not disturb it.
    EXPECT_EQ(second.back().text, "Test time");
    EXPECT_FALSE(fs::exists(bench.ProgramDir() / "Result" / "A000000000232A5.txt"));
}

TEST(OperatorScreen, BoxBetweenCyclesPutsItsCauseUnderTheVerdict)
{
    StationBench bench;
    std::string cause;
    // This bench sets no ConnectServer, so the start that needs the database meets its message box
    // with no cycle running.
    bench.RunOperator([&] {
        bench.ChooseMenu(MainPanel::kStartMenu); // the start that needs the database
        cause = Shown(MainPanel::kCauseLine);
    });
    // Messages()[0] is read next, so the test must stop here when no box came up.
    ASSERT_EQ(bench.Messages().size(), 1u);
    EXPECT_EQ(bench.Messages()[0].text, "Not Connect to SQL server !");
    EXPECT_EQ(cause, "The station has no connection to the database: check ServerName in Config and the server, then "
                     "start the station again");
}

TEST(OperatorScreen, PassedCycleThatMetABoxShowsItsCause)
{
    StationBench bench;
    // A folder that is not empty stands where the counter file belongs. It cannot be opened for
    // writing even by root, whom file permissions would not stop.
    fs::create_directories(bench.ProgramDir() / "TotalPass.txt" / "kept"); // the counter cannot be written
    std::string verdict, cause;
    bench.RunOperator([&] {
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        verdict = bench.Verdict();
        cause = Shown(MainPanel::kCauseLine);
    });
    // The verdict speaks for the handset alone: a counter that cannot be written leaves the PASS
    // standing and is told on the cause line.
    EXPECT_EQ(verdict, "PASS");
    EXPECT_EQ(cause, "The pass and fail counters cannot be written: ask the line engineer to check the station folder");
}

TEST(OperatorScreen, VerdictGivesWayToTheReadyStateAfterVerdictHoldSeconds)
{
    StationBench bench;
    bench.Station().SetCommon("VerdictHoldSeconds", "1");
    std::string atOnce, later, status;
    bench.RunOperator([&] {
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        atOnce = bench.Verdict();
        // qWait keeps the event loop running, so the hold timer can fire, which a plain sleep
        // would prevent. The wait is half a second longer than the hold of one second.
        QTest::qWait(1500);
        later = bench.Verdict();
        status = Shown(MainPanel::kStatusLine);
    });
    EXPECT_EQ(atOnce, "PASS");
    EXPECT_EQ(later, "");
    EXPECT_EQ(status, "Place the next handset, scan its MEID and press Enter");
}

TEST(OperatorScreen, QuitInTheMenuLetsTheRunningCycleFinish)
{
    StationBench bench;
    std::string verdict;
    bool quitEnabled = false;
    const int result = bench.RunOperator([&] {
        quitEnabled = MenuEntryAction(Mainhandle(), MainPanel::kQuitMenu)->isEnabled();
        // The choice arrives while the cycle runs. PressEnter must still return with a finished
        // cycle, and the session ends with 0 afterwards.
        PostDeferredCall([&] { bench.ChooseMenu(MainPanel::kQuitMenu); });
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        verdict = bench.Verdict();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(quitEnabled);
    EXPECT_EQ(verdict, "PASS");
    // The handset and the record are both checked, because a cycle cut short by the quit could
    // leave one written without the other.
    EXPECT_EQ(bench.Handset().Meid().value_or(""), "A0000000002329");
    EXPECT_NE(ReadTextFile(bench.ProgramDir() / "Result" / "A00000000023299.txt").find("Result             =PASS"),
              std::string::npos);
}

TEST(OperatorScreen, PrintLabelSaysWhereTheLabelWentOrWhyNot)
{
    StationBench bench;
    const std::string printer = "file:" + (bench.ProgramDir() / "label.out").string();
    // The folder is never created, so the label file cannot be opened there.
    const std::string nowhere = "file:" + (bench.ProgramDir() / "no-such-folder/label.out").string();
    bench.Station().SetCommon("LabelPrinter", printer);
    WriteTextFile(bench.ProgramDir() / "config/DEMO/label_DEMO.txt", "<MEIDC>\r\n");
    std::string printed, notPrinted;
    bench.RunOperator([&] {
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        QTest::mouseClick(CtrlWidget(Mainhandle(), MainPanel::kPrintLabel), Qt::LeftButton);
        printed = Shown(MainPanel::kStatusLine);
        bench.Station().SetCommon("LabelPrinter", nowhere); // read at each label
        // During a session the changed setting has to be written out by hand for the station to
        // find it. The settings made before RunOperator need no such call in these tests.
        bench.Station().WriteSystemFile();
        // The second click prints the label of the same handset again, without a new cycle, so
        // only the printer differs between the two messages.
        QTest::mouseClick(CtrlWidget(Mainhandle(), MainPanel::kPrintLabel), Qt::LeftButton);
        notPrinted = Shown(MainPanel::kStatusLine);
    });
    EXPECT_EQ(printed, "The label went to the printer " + printer);
    EXPECT_EQ(notPrinted, "The label was not printed: Label printer " + nowhere +
                              " did not take the label; the handset is written and recorded: press PrintLabel after "
                              "fixing the printer");
}

// The offscreen platform with one screen of the given size while it lives.
class ScreenOfSize {
public:
    // Qt reads QT_QPA_PLATFORM when the application object is created, so a ScreenOfSize has to be
    // made before that. The old value is copied at once, because setenv may invalidate the pointer
    // that getenv gave.
    ScreenOfSize(int width, int height)
    {
        const std::string config = folder_ / "screen.json";
        WriteTextFile(config, "{\"screens\": [{\"name\": \"s\", \"x\": 0, \"y\": 0, \"width\": " +
                                  std::to_string(width) + ", \"height\": " + std::to_string(height) +
                                  ", \"logicalDpi\": 96, \"logicalBpi\": 96, \"dpr\": 1}]}");
        const char* old = std::getenv("QT_QPA_PLATFORM");
        old_ = old != nullptr ? old : "";
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    }
    ~ScreenOfSize() { ::setenv("QT_QPA_PLATFORM", old_.c_str(), 1); }

private:
    // Holds screen.json, so the file stays on disk for as long as the platform setting names it.
    TempFolder folder_;
    std::string old_;
};

// Whether the control lies whole inside the window and is shown.
bool Whole(int control)
{
    QWidget* widget = CtrlWidget(Mainhandle(), control);
    QWidget* window = PanelWindow(Mainhandle());
    // The control may sit several parents deep, so its corner is mapped to the window's
    // coordinates first. isVisible() says nothing about clipping, and that is why the rectangle is
    // compared as well.
    const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return widget->isVisible() && window->rect().contains(inWindow) && widget->width() > 0 && widget->height() > 0;
}

// The name serves both the picture's file name and the test's name. With pass false the supply's
// current is raised to get the FAIL picture.
struct ScreenCase {
    const char* name;
    const char* language;
    bool pass;
};

// GoogleTest finds this by the argument's type and prints the name in its messages, where it would
// otherwise dump the struct's bytes.
void PrintTo(const ScreenCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowOnTheScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(WindowOnTheScreen, FitsAt1024x768AndIsTheReadmesPicture)
{
    const ScreenCase& c = GetParam();
    // Declared before the bench, so it is set up first and, as locals are destroyed in reverse,
    // put back last.
    const ScreenOfSize screen(1024, 768);
    StationBench bench;
    bench.Station().Set("Language", c.language);
    if (!c.pass) bench.Supply().SetOnCurrent(95e-3);
    QSize size;
    QRect configPanel, start, input, verdict;
    bool whole = false;
    bool configClear = false;
    QImage picture;
    bench.RunOperator([&] {
        QWidget* window = PanelWindow(Mainhandle());
        // The frame counts too, because a title bar pushed off the screen is as much a fault as a
        // cut control.
        size = window->frameGeometry().size();
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        // Measured after the cycle, when the verdict, the cause and the table have their contents
        // and long texts could have pushed the layout apart.
        whole = Whole(MainPanel::kVerdict) && Whole(MainPanel::kCauseLine) && Whole(MainPanel::kMeasurements) &&
                Whole(MainPanel::kInputMEID) && Whole(MainPanel::kResultTable) && Whole(MainPanel::kStatusLine) &&
                Whole(MainPanel::kPrintLabel);
        // Lets the pending layout and paint events finish, so the picture shows the settled
        // window.
        QApplication::processEvents();
        picture = window->grab().toImage();
        // The configuration panel opens where it covers none of what the operator works with.
        bench.ChooseMenu(MainPanel::kConfigMenu);
        QApplication::processEvents();
        // The panel just opened should be the active window. If none opened, this is the main
        // window or null, and configPanel becomes an empty rectangle below.
        QWidget* config = QApplication::activeWindow();
        const auto global = [](int control) {
            QWidget* w = CtrlWidget(Mainhandle(), control);
            return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
        };
        configPanel = config != nullptr && config != window ? config->frameGeometry() : QRect();
        // An empty rectangle intersects nothing, so without the first condition a panel that never
        // opened would pass as clear. The comparison is in screen coordinates, because the panel
        // is a window of its own.
        configClear = !configPanel.isEmpty() && !configPanel.intersects(global(MainPanel::kVerdict)) &&
                      !configPanel.intersects(global(MainPanel::kInputMEID)) &&
                      !configPanel.intersects(global(MainPanel::kCauseLine));
    });
    EXPECT_LE(size.width(), 1024);
    EXPECT_LE(size.height(), 768);
    EXPECT_TRUE(whole) << "a part of the window is cut at 1024 x 768";
    EXPECT_TRUE(configClear) << "the configuration panel covers the verdict or the input box";
    ASSERT_FALSE(picture.isNull());
    fs::create_directories(MEID_SCREENSHOT_DIR);
    const std::string file = std::string(MEID_SCREENSHOT_DIR) + "/window-" + c.name + ".png";
    // The checks above do not stop the test, so the picture is written even when the window does
    // not fit, and it then shows what is cut.
    EXPECT_TRUE(picture.save(QString::fromStdString(file), "PNG")) << file;
}

INSTANTIATE_TEST_SUITE_P(Readme, WindowOnTheScreen,
                         ::testing::Values(ScreenCase{"english-pass", "ENGLISH", true},
                                           ScreenCase{"english-fail", "ENGLISH", false},
                                           ScreenCase{"chinese-pass", "CHINESE", true},
                                           ScreenCase{"chinese-fail", "CHINESE", false}),
                         [](const auto& param) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so english-pass becomes english_pass. The picture keeps its
                             // hyphen.
                             std::string name = param.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
