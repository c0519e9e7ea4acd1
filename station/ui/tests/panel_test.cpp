// The panel layer: loading Designer files, addressing controls by number, and turning the
// operator's clicks, keys and window closing into the station's events. Runs on Qt's
// offscreen platform.
#include "panel.h"

#include "delay.h"
#include "meid_panels.h"
#include "paint_pacing.h"
#include "panel_widgets.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {
// Drives the panel layer from both ends: through the numbered calls that station code makes, and
// through the real Qt widgets that an operator would touch. The PanelTest fixture starts the user
// interface, loads and shows the main panel, and closes the interface again after the test.
// Callbacks installed with Record append to gEvents, which the tests compare with the events they
// expect, in order. Tests that need lists or a numeric field write kListPanel to the temporary
// folder and load it from there.
struct Event {
    int panel;
    int control;
    int event;
    // Compared as an address, so an expected event has to name the very pointer given at
    // installation.
    void* data;
    // The character of a key press; 0 for a commit and for a key without a character, such as the
    // left arrow.
    int eventData1;
    bool operator==(const Event&) const = default;
};

// Shared by Record and the tests. SetUp empties it, so events of an earlier test are not counted
// again.
std::vector<Event> gEvents;

// Notes the call and leaves out the last argument; the test of the panel's key callback checks
// that one with a callback of its own.
int Record(int panel, int control, int event, void* data, int eventData1, int /*eventData2*/)
{
    gEvents.push_back({panel, control, event, data, eventData1});
    return 0;
}

// Takes the panel away while the callback raised by that panel is still running.
int DiscardOwnPanel(int panel, int, int, void*, int, int)
{
    DiscardPanel(panel);
    return 0;
}

// A small panel with the controls the main panel has not: lists and a numeric field.
const char kListPanel[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>ListPanel</class>
 <widget class="QWidget" name="ListPanel">
  <property name="panelId" stdset="0"><number>2</number></property>
  <layout class="QVBoxLayout" name="layout">
   <item><widget class="QComboBox" name="products"><property name="ctrlId" stdset="0"><number>6</number></property></widget></item>
   <item><widget class="QSpinBox" name="port"><property name="ctrlId" stdset="0"><number>2</number></property>
    <property name="maximum"><number>255</number></property></widget></item>
  </layout>
 </widget>
</ui>
)";

// SetUp and TearDown bracket each test with a running interface and a shown main panel. A failed
// assertion in SetUp skips the test body, but TearDown still runs.
class PanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The platform has to be in the environment before this call. The 0 passed to setenv keeps
        // a platform chosen from outside.
        ASSERT_TRUE(StartUserInterface(0, nullptr));
        gEvents.clear();
        panel = LoadPanel(0, MainPanelSource(), MainPanel::kResource);
        // A handle is above zero, so a failed load stops the test here.
        ASSERT_GT(panel, 0);
        ASSERT_EQ(DisplayPanel(panel), kUiOk);
    }
    void TearDown() override { CloseUserInterface(); }

    // Looks the widget up afresh on each call, so it follows a change of panel and gives nullptr
    // once the panel is discarded.
    QWidget* Widget(int control) const { return CtrlWidget(panel, control); }

    // Being a member, it is destroyed only after TearDown has closed the interface, so panel files
    // written here last as long as their panels.
    TempFolder folder;
    int panel = 0;
};
} // namespace

// Uses no fixture on purpose: nothing has started the interface, and a load must then answer with
// an error code.
TEST(PanelLoading, NeedsTheWindowSystem)
{
    EXPECT_EQ(LoadPanel(0, MainPanelSource(), MainPanel::kResource), kUiNoWindowSystem);
}

TEST(PanelLoading, DeferredCallPostedBeforeStartRunsInTheLoop)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bool ran = false;
    // Nothing else in this test ends the loop, so a lost call would show as a test that hangs in
    // RunUserInterface. The 7 handed to QuitUserInterface comes back as the loop's result.
    PostDeferredCall([&ran] {
        ran = true;
        QuitUserInterface(7);
    });
    ASSERT_TRUE(StartUserInterface(0, nullptr));
    EXPECT_EQ(RunUserInterface(), 7);
    EXPECT_TRUE(ran);
    CloseUserInterface();
}

TEST_F(PanelTest, BrokenFilesDoNotLoad)
{
    // Gives the numeric field the number 6, which the list already has. The search text runs on
    // into the maximum property because the panel's own id is also written as <number>2</number>
    // and comes first; the 18 characters replaced are exactly that element.
    const std::string duplicate =
        std::string(kListPanel)
            .replace(std::string(kListPanel).find("<number>2</number></property>\n    <property name=\"maximum\">"), 18,
                     "<number>6</number>");
    WriteTextFile(folder / "not-xml.ui", "this is not a panel");
    WriteTextFile(folder / "duplicate.ui", duplicate);
    WriteTextFile(folder / "list.ui", kListPanel);
    EXPECT_EQ(LoadPanel(0, folder / "missing.ui", 1), kUiFileNotFound);
    EXPECT_EQ(LoadPanel(0, folder / "not-xml.ui", 1), kUiBadFile);
    EXPECT_EQ(LoadPanel(0, folder / "duplicate.ui", 2), kUiBadFile);
    EXPECT_EQ(LoadPanel(0, folder / "list.ui", 1), kUiBadFile); // holds panel 2, not 1
    EXPECT_EQ(LoadPanel(0, MainPanelSource(), 2), kUiBadFile);
    // The file and its number are right here; only the parent handle is unknown.
    EXPECT_EQ(LoadPanel(99, folder / "list.ui", 2), kUiNoSuchPanel);
    // The same file loads once parent and number are right, which shows that the refusals above
    // were not due to its content. The new handle is higher than the parent's.
    EXPECT_GT(LoadPanel(panel, folder / "list.ui", 2), panel);
}

TEST_F(PanelTest, MainPanelHasEveryControlOfTheStation)
{
    using namespace MainPanel;
    // Each control number goes into the failure message, since the loop would not otherwise tell
    // which one failed.
    for (const int display :
         {kLastMEID, kPassCount, kFailCount, kFailCaption, kRatio, kRatioCaption, kVerdict, kPassCaption}) {
        EXPECT_EQ(SetCtrlVal(panel, display, "x"), kUiOk) << display;
        std::string value;
        EXPECT_EQ(GetCtrlVal(panel, display, value), kUiOk) << display;
        EXPECT_EQ(value, "x") << display;
    }
    EXPECT_EQ(SetCtrlMaxLength(panel, kInputMEID, 14), kUiOk);
    for (const int captioned : {kInputMEID, kLastMEID, kStationTitle, kStart, kPrintLabel}) {
        EXPECT_EQ(SetCtrlCaption(panel, captioned, "c"), kUiOk) << captioned;
    }
    // Row -1 appends. The cell calls below need this row, because rows are counted from 1 and an
    // empty table has none.
    EXPECT_EQ(InsertTableRows(panel, kResultTable, -1, 1), kUiOk);
    EXPECT_EQ(SetTableCellVal(panel, kResultTable, 1, 3, "PASS"), kUiOk);
    // The table has three columns, also counted from 1, so column 4 is the first one outside.
    EXPECT_EQ(SetTableCellVal(panel, kResultTable, 1, 4, "x"), kUiOutOfRange);
    EXPECT_EQ(SetMenuBarEntryName(panel, kConfigMenu, "Config"), kUiOk);

    // Starts as the opposite of the expected answer, so a call that leaves it untouched fails the
    // check. The next check profits in the same way from the false left here.
    bool visible = true;
    GetCtrlVisible(panel, kStart, visible);
    EXPECT_FALSE(visible) << "the Start button is hidden by design";
    GetCtrlVisible(panel, kInputMEID, visible);
    EXPECT_TRUE(visible);
    std::string caption;
    GetCtrlCaption(panel, kInputMEID, caption);
    EXPECT_EQ(caption, "c");
}

TEST_F(PanelTest, ConfigPanelHasEveryControlOfTheStation)
{
    using namespace ConfigPanel;
    // Loaded as a child of the main panel but not displayed; values, captions and lists work
    // without showing it.
    const int config = LoadPanel(panel, ConfigPanelSource(), kResource);
    ASSERT_GT(config, 0);
    // One value that lies within the range of all four numeric fields.
    for (const int number : {kComPort, kGPIBAddress, kGPIBCard, kSNLength}) {
        EXPECT_EQ(SetCtrlVal(config, number, 30), kUiOk) << number;
        int value = 0;
        EXPECT_EQ(GetCtrlVal(config, number, value), kUiOk) << number;
        EXPECT_EQ(value, 30) << number;
    }
    // Each text entry takes what its settings field holds, and no more; the password field
    // takes more than the 15 characters kept, so that a longer one pasted in is refused whole
    // with a box at OK, never cut.
    const std::pair<int, int> texts[] = {{kMFGID, 71},      {kSNPrefix, 15}, {kLineNo, 35}, {kSoftwareVersion, 127},
                                         {kServerName, 35}, {kPassword, 128}};
    for (const auto& [text, length] : texts) {
        EXPECT_EQ(SetCtrlVal(config, text, "x"), kUiOk) << text;
        int most = 0;
        EXPECT_EQ(GetCtrlMaxLength(config, text, most), kUiOk) << text;
        EXPECT_EQ(most, length) << text;
    }
    for (const int captioned : {kComPort, kMFGID, kSNPrefix, kLineNo, kProduct, kOK, kCancel, kGPIBAddress, kGPIBCard,
                                kSNLength, kSoftwareVersion, kServerName, kInputMode, kPassword}) {
        EXPECT_EQ(SetCtrlCaption(config, captioned, "c"), kUiOk) << captioned;
    }
    EXPECT_EQ(InsertListItem(config, kProduct, 0, "DEMO", "DEMO"), kUiOk);

    int count = 0;
    // The two input modes come from the panel file itself; nothing in this test inserts them.
    GetNumListItems(config, kInputMode, count);
    ASSERT_EQ(count, 2);
    int value = -1;
    // List items are counted from 0, unlike table rows. Position and value run opposite ways here,
    // so the one cannot stand in for the other.
    EXPECT_EQ(GetListItemValue(config, kInputMode, 0, value), kUiOk);
    EXPECT_EQ(value, 1) << "item 0 is the allocated mode";
    EXPECT_EQ(GetListItemValue(config, kInputMode, 1, value), kUiOk);
    EXPECT_EQ(value, 0) << "item 1 is scanning";

    // The cast gives nullptr for a widget of another class, and the assertion stops before it is
    // used.
    const auto* passwordBox = qobject_cast<QLineEdit*>(CtrlWidget(config, kPassword));
    ASSERT_NE(passwordBox, nullptr);
    EXPECT_EQ(passwordBox->echoMode(), QLineEdit::Password) << "a typed password is never shown";
}

TEST_F(PanelTest, PanelPlacedBesideAnother)
{
    WriteTextFile(folder / "list.ui", kListPanel);
    const int first = LoadPanel(0, folder / "list.ui", 2);
    const int second = LoadPanel(first, folder / "list.ui", 2);
    ASSERT_GT(second, 0);
    QWidget* fixed = PanelWindow(first);
    QWidget* placed = PanelWindow(second);
    const QRect screen = fixed->screen()->availableGeometry();
    placed->resize(200, 100);
    DisplayPanel(first);
    DisplayPanel(second);
    // Read after the panel is displayed and with the window frame included, because the placing is
    // checked by frames and not by the inner area.
    const int width = placed->frameGeometry().width();
    struct Case {
        int left, width; // of the fixed panel
        const char* where;
    };
    // The placed panel is 200 wide inside. At the left edge there is room to the right of the
    // fixed one, at the right edge there is room to its left, and in the last case only 50 pixels
    // are free, too few on either side.
    const Case cases[] = {{screen.left(), 300, "right"},
                          {screen.right() - 300, 300, "left"},
                          {screen.left(), screen.width() - 50, "edge"}};
    for (const Case& c : cases) {
        fixed->setGeometry(c.left, screen.top() + 40, c.width, 200);
        ASSERT_EQ(PlacePanelBeside(second, first), kUiOk);
        const QRect by = fixed->frameGeometry();
        // QRect::right() is the last pixel inside: a frame at 0 that is 300 wide ends at 299, so
        // the neighbour starts at 300. In the edge case the placed window ends on the screen's
        // last pixel and overlaps the fixed one.
        const int expected = c.where == std::string("right")  ? by.right() + 1
                             : c.where == std::string("left") ? by.left() - width
                                                              : screen.right() + 1 - width;
        EXPECT_EQ(placed->frameGeometry().left(), expected) << c.where;
        EXPECT_EQ(placed->frameGeometry().top(), by.top()) << c.where;
    }
    EXPECT_EQ(PlacePanelBeside(second, 99), kUiNoSuchPanel);
}

TEST_F(PanelTest, ControlAttributes)
{
    using namespace MainPanel;
    std::string text;
    ASSERT_EQ(SetCtrlCaption(panel, kInputMEID, "InputMEID"), kUiOk);
    GetCtrlVal(panel, kInputMEID, text);
    EXPECT_EQ(text, "") << "a caption is not the value";

    SetCtrlMaxLength(panel, kInputMEID, 14);
    // Sixteen characters are typed into a box limited to 14, so the final FF is dropped.
    QTest::keyClicks(Widget(kInputMEID), "A0000000002329FF");
    char meid[16];
    GetCtrlVal(panel, kInputMEID, meid);
    EXPECT_STREQ(meid, "A0000000002329");
    // Five bytes hold four characters and the terminating null, so a longer value is cut to fit
    // and stays a proper string.
    char narrow[5];
    GetCtrlVal(panel, kInputMEID, narrow);
    EXPECT_STREQ(narrow, "A000");

    bool flag = false;
    SetCtrlVisible(panel, kStart, true);
    GetCtrlVisible(panel, kStart, flag);
    EXPECT_TRUE(flag);
    SetCtrlVisible(panel, kInputMEID, false);
    // isHidden tells whether this widget itself was hidden, whatever the state of its window.
    EXPECT_TRUE(Widget(kInputMEID)->isHidden());
    SetCtrlDimmed(panel, kStart, true);
    GetCtrlDimmed(panel, kStart, flag);
    EXPECT_TRUE(flag);
    EXPECT_FALSE(Widget(kStart)->isEnabled());

    int color = -1;
    SetCtrlTextColor(panel, kVerdict, kColorGreen);
    GetCtrlTextColor(panel, kVerdict, color);
    EXPECT_EQ(color, 0x00FF00);
    // One above 0xFFFFFF, the highest value of three colour bytes.
    EXPECT_EQ(SetCtrlTextColor(panel, kVerdict, 0x1000000), kUiOutOfRange);

    std::string title;
    SetPanelTitle(panel, "CDMA MEID write tool V1.03 20100302");
    GetPanelTitle(panel, title);
    EXPECT_EQ(PanelWindow(panel)->windowTitle().toStdString(), "CDMA MEID write tool V1.03 20100302");

    // The box was hidden above, and a hidden widget cannot hold the keyboard focus.
    SetCtrlVisible(panel, kInputMEID, true);
    SetActiveCtrl(panel, kInputMEID);
    int active = 0;
    GetActiveCtrl(panel, active);
    EXPECT_EQ(active, kInputMEID);
}

TEST_F(PanelTest, WrongAddressesAndKinds)
{
    using namespace MainPanel;
    int number = 0;
    std::string text;
    // Only one panel is loaded, so the next number is no handle.
    EXPECT_EQ(SetCtrlVal(panel + 1, kVerdict, "x"), kUiNoSuchPanel);
    EXPECT_EQ(SetCtrlVal(panel, 99, "x"), kUiNoSuchControl);
    // The kind of value has to fit the control in both directions: a text display neither takes
    // nor gives a number.
    EXPECT_EQ(SetCtrlVal(panel, kVerdict, 3), kUiWrongKind);
    EXPECT_EQ(GetCtrlVal(panel, kVerdict, number), kUiWrongKind);
    EXPECT_EQ(SetCtrlMaxLength(panel, kVerdict, 14), kUiWrongKind);
    // The control is of the right kind this time, so it is the length of 0 that is refused.
    EXPECT_EQ(SetCtrlMaxLength(panel, kInputMEID, 0), kUiOutOfRange);
    EXPECT_EQ(GetNumTableRows(panel, kVerdict, number), kUiWrongKind);
    EXPECT_EQ(GetCtrlVal(panel, kResultTable, text), kUiWrongKind);
    EXPECT_EQ(SetMenuBarEntryName(panel, 5, "x"), kUiNoSuchControl);
    EXPECT_EQ(DiscardPanel(panel), kUiOk);
    // A discarded handle is unknown from then on, to the control calls as well as to a second
    // discard.
    EXPECT_EQ(SetCtrlVal(panel, kVerdict, "x"), kUiNoSuchPanel);
    EXPECT_EQ(DiscardPanel(panel), kUiNoSuchPanel);
}

TEST_F(PanelTest, TableRowsAndCells)
{
    const int table = MainPanel::kResultTable;
    int rows = -1;
    ASSERT_EQ(InsertTableRows(panel, table, -1, 2), kUiOk);
    SetTableCellVal(panel, table, 1, 1, 1);
    SetTableCellVal(panel, table, 1, 2, std::string("Read process ctrl, ErrCode=ES24"));
    SetTableCellVal(panel, table, 2, 1, 2);
    // Inserting at 1 moves the filled rows down: the row holding 1 becomes row 2 and the row
    // holding 2 becomes row 3.
    ASSERT_EQ(InsertTableRows(panel, table, 1, 1), kUiOk); // before the first row
    GetNumTableRows(panel, table, rows);
    EXPECT_EQ(rows, 3);

    int number = 0;
    std::string text;
    EXPECT_EQ(GetTableCellVal(panel, table, 2, 1, number), kUiOk);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(GetTableCellVal(panel, table, 2, 2, text), kUiOk);
    EXPECT_EQ(text, "Read process ctrl, ErrCode=ES24");
    // A cell keeps the kind of value written to it; text is not read as a number, nor a number as
    // text.
    EXPECT_EQ(GetTableCellVal(panel, table, 2, 2, number), kUiWrongKind);
    EXPECT_EQ(GetTableCellVal(panel, table, 2, 1, text), kUiWrongKind);
    EXPECT_EQ(GetTableCellVal(panel, table, 1, 3, text), kUiOk) << "an empty cell reads as empty text";
    EXPECT_EQ(text, "");
    EXPECT_EQ(GetTableCellVal(panel, table, 4, 1, number), kUiOutOfRange);
    EXPECT_EQ(SetTableCellTextColor(panel, table, 3, 3, kColorRed), kUiOk);

    // Rows 2 to 6 are asked for and the table has three, so the request is refused instead of
    // being shortened.
    EXPECT_EQ(DeleteTableRows(panel, table, 2, 5), kUiOutOfRange);
    EXPECT_EQ(DeleteTableRows(panel, table, 1, 1), kUiOk);
    GetTableCellVal(panel, table, 1, 1, number);
    EXPECT_EQ(number, 1);
    // A count of -1 deletes from the given row to the end. On the empty table below, the same call
    // fails because row 1 no longer exists.
    EXPECT_EQ(DeleteTableRows(panel, table, 1, -1), kUiOk);
    GetNumTableRows(panel, table, rows);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(DeleteTableRows(panel, table, 1, -1), kUiOutOfRange);
    // Row 0 is no position: rows start at 1, and appending is asked for with -1.
    EXPECT_EQ(InsertTableRows(panel, table, 0, 1), kUiOutOfRange);
}

TEST_F(PanelTest, TableFollowsItsLastAppendedRow)
{
    const int table = MainPanel::kResultTable;
    auto* bar = static_cast<QTableWidget*>(Widget(table))->verticalScrollBar();
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(InsertTableRows(panel, table, -1, 1), kUiOk);
        // Events run after each row, as they would while results arrive one at a time.
        ProcessSystemEvents();
    }
    DrawNow();
    // Guards the next check, which would hold as 0 equal to 0 if the rows all fitted.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the last row is in sight";

    ASSERT_EQ(InsertTableRows(panel, table, 1, 1), kUiOk); // a row put in front is not followed
    DrawNow();
    EXPECT_LT(bar->value(), bar->maximum());
}

// The file's stretch column takes exactly the header's width the other columns leave,
// whatever changes that width: a scroll bar coming with the rows, a wider window, a
// column made wider.
TEST_F(PanelTest, StretchColumnTakesTheWidthTheOthersLeave)
{
    const int table = MainPanel::kResultTable;
    QHeaderView* header = static_cast<QTableWidget*>(Widget(table))->horizontalHeader();
    // Measures anew on each call, so it can be compared after every change. Columns 0 and 2 have
    // widths of their own; column 1 is the one that stretches.
    const auto left = [header] {
        return header->viewport()->width() - header->sectionSize(0) - header->sectionSize(2);
    };
    DrawNow();
    EXPECT_EQ(header->sectionSize(1), left());

    // Taken while the table is empty, so that the check below proves the scroll bar really came
    // and narrowed the header.
    const int before = header->viewport()->width();
    for (int i = 0; i < 40; ++i) {
        InsertTableRows(panel, table, -1, 1);
        ProcessSystemEvents();
    }
    DrawNow();
    EXPECT_LT(header->viewport()->width(), before) << "the scroll bar takes its width";
    EXPECT_EQ(header->sectionSize(1), left());

    PanelWindow(panel)->resize(PanelWindow(panel)->width() + 160, PanelWindow(panel)->height());
    DrawNow();
    EXPECT_EQ(header->sectionSize(1), left());

    // Column 0 has to keep the 150 it was given, so the stretch column alone makes up the
    // difference.
    header->resizeSection(0, 150);
    DrawNow();
    EXPECT_EQ(header->sectionSize(0), 150);
    EXPECT_EQ(header->sectionSize(1), left());
}

// A control's text shows in the colour it was given, over the panel's own text colour,
// and in the next colour once that changes.
TEST_F(PanelTest, TextShowsInTheColourGiven)
{
    const int verdict = MainPanel::kVerdict;
    SetCtrlVal(panel, verdict, std::string("PASS"));
    // Counts the pixels of exactly this colour. The mask drops the top byte, which is not part of
    // the colour, and blended pixels at the edges of letters do not count.
    const auto shown = [&](int color) {
        const QImage image = Widget(verdict)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == static_cast<QRgb>(color);
        return n;
    };
    int before = kColorBlack;
    // Green comes twice, so that going back to a colour used before is tested too. The first round
    // also checks that no black is left.
    for (const int color : {kColorGreen, kColorRed, kColorGreen}) {
        SetCtrlTextColor(panel, verdict, color);
        EXPECT_GT(shown(color), 100) << std::hex << color;
        EXPECT_EQ(shown(before), 0) << std::hex << before;
        before = color;
    }
}

TEST_F(PanelTest, ListItemsAndNumericField)
{
    WriteTextFile(folder / "list.ui", kListPanel);
    const int lists = LoadPanel(0, folder / "list.ui", 2);
    ASSERT_GT(lists, 0);
    // Each item goes in at position 0 and pushes the earlier ones back, which leaves third,
    // second, first.
    for (const char* product : {"first", "second", "third"}) InsertListItem(lists, 6, 0, product, product);
    int count = 0;
    GetNumListItems(lists, 6, count);
    ASSERT_EQ(count, 3);
    std::string label;
    GetListItemLabel(lists, 6, 0, label);
    EXPECT_EQ(label, "third");
    // A list is set by an item's value, not by its position: "second" selects item 1.
    EXPECT_EQ(SetCtrlVal(lists, 6, "second"), kUiOk);
    int index = -1;
    GetCtrlIndex(lists, 6, index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(SetCtrlVal(lists, 6, "fourth"), kUiOutOfRange);
    EXPECT_EQ(GetListItemLabel(lists, 6, 3, label), kUiOutOfRange);

    // Emptied first, so that the list can go on with numbers as values instead of texts.
    ClearListCtrl(lists, 6);
    InsertListItem(lists, 6, -1, "Auto", 1);
    InsertListItem(lists, 6, -1, "Scan", 0);
    SetListItemLabel(lists, 6, 1, "Scan mode");
    GetListItemLabel(lists, 6, 1, label);
    EXPECT_EQ(label, "Scan mode");
    int value = -1;
    // The value 0 belongs to item 1. Reading back 0 shows that the list gives the value of the
    // selected item and not its index.
    EXPECT_EQ(SetCtrlVal(lists, 6, 0), kUiOk);
    GetCtrlVal(lists, 6, value);
    EXPECT_EQ(value, 0);
    std::string text;
    EXPECT_EQ(GetListItemValue(lists, 6, 0, value), kUiOk);
    EXPECT_EQ(value, 1);

    EXPECT_EQ(SetCtrlVal(lists, 2, 12), kUiOk);
    GetCtrlVal(lists, 2, value);
    EXPECT_EQ(value, 12);
    // The panel file sets a maximum of 255. The field refuses 256, where the bar in a later test
    // takes the nearest limit instead.
    EXPECT_EQ(SetCtrlVal(lists, 2, 256), kUiOutOfRange);
}

TEST_F(PanelTest, ClickAndEnterAreCommitsAndKeysArePresses)
{
    using namespace MainPanel;
    // Only its address matters: it must come back unchanged in each event.
    int data = 0;
    InstallCtrlCallback(panel, kStart, Record, &data);
    InstallCtrlCallback(panel, kInputMEID, Record, &data);
    SetCtrlVisible(panel, kStart, true);

    SetCtrlVal(panel, kInputMEID, "typed by code");
    EXPECT_TRUE(gEvents.empty()) << "changes from code raise no event";

    QTest::mouseClick(Widget(kStart), Qt::LeftButton);
    QTest::keyClicks(Widget(kInputMEID), "A1");
    QTest::keyClick(Widget(kInputMEID), Qt::Key_Return);
    QTest::keyClick(Widget(kInputMEID), Qt::Key_Left);
    // Return raises two events, the key press before the commit. The left arrow raises a press
    // with character 0 and no commit.
    const std::vector<Event> expected = {
        {panel, kStart, kEventCommit, &data, 0},         {panel, kInputMEID, kEventKeyPress, &data, 'A'},
        {panel, kInputMEID, kEventKeyPress, &data, '1'}, {panel, kInputMEID, kEventKeyPress, &data, kEnterKey},
        {panel, kInputMEID, kEventCommit, &data, 0},     {panel, kInputMEID, kEventKeyPress, &data, 0},
    };
    EXPECT_EQ(gEvents, expected);

    // Dimming comes after the comparison, and the list is emptied so that only the last click
    // could fill it.
    SetCtrlDimmed(panel, kStart, true);
    gEvents.clear();
    QTest::mouseClick(Widget(kStart), Qt::LeftButton);
    EXPECT_TRUE(gEvents.empty()) << "a dimmed button takes no click";
}

TEST_F(PanelTest, KeysNoControlTakesGoToThePanelsKeyCallbackOnce)
{
    using namespace MainPanel;
    int data = 0;
    std::vector<std::pair<int, int>> keys; // eventData1 and eventData2 of each key callback
    // A lambda without captures can serve as a plain function but cannot reach locals, so it finds
    // the vector through this static pointer, which is set anew on each run.
    static std::vector<std::pair<int, int>>* seen = nullptr;
    seen = &keys;
    InstallPanelKeyCallback(
        panel,
        [](int, int control, int event, void*, int key, int combination) {
            // Control 0 marks a key that belongs to no control.
            if (control == 0 && event == kEventKeyPress) seen->emplace_back(key, combination);
            return 0;
        },
        &data);
    InstallCtrlCallback(panel, kInputMEID, Record, &data);
    SetCtrlVisible(panel, kInputMEID, false); // the allocated mode: nothing takes the keyboard
    QWidget* window = PanelWindow(panel);
    QTest::keyClick(window, Qt::Key_Space);
    QTest::keyClick(window, Qt::Key_F5);
    QTest::keyClick(window, Qt::Key_F5, Qt::NoModifier, -1);
    // The last argument marks the event as an automatic repeat. It is sent directly because
    // keyClick makes a fresh press and release.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(window, &held);
    // The space has both a character and a key code, while F5 has only the code. F5 stands twice
    // for the two separate clicks; the held one adds nothing.
    const std::vector<std::pair<int, int>> expected = {{' ', Qt::Key_Space}, {0, Qt::Key_F5}, {0, Qt::Key_F5}};
    EXPECT_EQ(keys, expected) << "a key held down counts once";
    EXPECT_EQ(KeyOfName("F5"), static_cast<int>(Qt::Key_F5));
    // Spaces around the name are ignored, and the modifier is combined with the key into one
    // number, the form the key callback gets as its last argument.
    EXPECT_EQ(KeyOfName(" Ctrl+F1 "), (Qt::ControlModifier | Qt::Key_F1).toCombined());
    EXPECT_EQ(KeyOfName("no key"), 0);
    // Two keys in a row are not one key, so the answer is 0, as for an unknown name.
    EXPECT_EQ(KeyOfName("F5, F6"), 0);

    // A key typed into a text entry box is the box's alone, even one the box leaves.
    keys.clear();
    SetCtrlVisible(panel, kInputMEID, true);
    Widget(kInputMEID)->setFocus();
    QTest::keyClick(Widget(kInputMEID), Qt::Key_Return);
    EXPECT_TRUE(keys.empty());
    // Shows that Return did reach the box, so the empty list above is not merely a key that got
    // lost.
    EXPECT_FALSE(gEvents.empty());
}

TEST_F(PanelTest, FieldColourFillsTheDisplayAndABarsPart)
{
    using namespace MainPanel;
    int color = -1;
    ASSERT_EQ(SetCtrlFieldColor(panel, kVerdict, 0x1B7D36), kUiOk);
    ASSERT_EQ(SetCtrlTextColor(panel, kVerdict, 0xFFFFFF), kUiOk);
    GetCtrlFieldColor(panel, kVerdict, color);
    EXPECT_EQ(color, 0x1B7D36);
    QWidget* verdict = Widget(kVerdict);
    const QImage painted = verdict->grab().toImage();
    // A point near the lower left corner, away from the text, shows that the colour fills the box
    // and not just the area behind the letters.
    EXPECT_EQ(painted.pixel(5, verdict->height() - 5) & 0xFFFFFFu, 0x1B7D36u) << "the whole box";
    GetCtrlTextColor(panel, kVerdict, color);
    EXPECT_EQ(color, 0xFFFFFF) << "the text colour stays beside the field colour";
    EXPECT_EQ(SetCtrlFieldColor(panel, kVerdict, -1), kUiOutOfRange);

    ASSERT_EQ(SetCtrlRange(panel, kOffBar, 10, 100), kUiOk);
    EXPECT_EQ(SetCtrlRange(panel, kOffBar, 100, 10), kUiOutOfRange);
    EXPECT_EQ(SetCtrlRange(panel, kVerdict, 0, 1), kUiWrongKind);
    int value = 0;
    // Values outside the range of 10 to 100 move to the nearest limit: 5 becomes 10 and 500
    // becomes 100.
    for (const auto& [set, shown] : {std::pair{50, 50}, {5, 10}, {500, 100}}) {
        SetCtrlVal(panel, kOffBar, set);
        GetCtrlVal(panel, kOffBar, value);
        EXPECT_EQ(value, shown) << set;
    }
}

TEST_F(PanelTest, PanelBesideAWindowThatFillsTheScreenGoesOverTheControlGiven)
{
    // The main panel on a screen of 1024 x 768 that it fills.
    CloseUserInterface();
    const std::string screen = folder / "screen.json";
    WriteTextFile(screen, R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1024, "height": 768}]})");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Copied before the variable is changed, since the pointer from getenv need not stay valid
    // after setenv.
    const std::string before = platform != nullptr ? platform : "offscreen";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).c_str(), 1);
    // The fixture's interface had to be closed first, because the platform and its screens are
    // chosen at the start. The old platform is put back right after this call: SetUp does not
    // overwrite the variable, so later tests would otherwise keep this screen.
    ASSERT_TRUE(StartUserInterface(0, nullptr));
    ::setenv("QT_QPA_PLATFORM", before.c_str(), 1);
    panel = LoadPanel(0, MainPanelSource(), MainPanel::kResource);
    ASSERT_GT(panel, 0);
    QWidget* window = PanelWindow(panel);
    window->setGeometry(window->screen()->availableGeometry());
    ASSERT_EQ(DisplayPanel(panel), kUiOk);
    // Lets the layout settle at the new size, so that the table's place is final before the other
    // panel is put over it.
    QApplication::processEvents();

    const int other = LoadPanel(panel, ConfigPanelSource(), ConfigPanel::kResource);
    ASSERT_GT(other, 0);
    ASSERT_EQ(PlacePanelBesideOrOver(other, panel, MainPanel::kResultTable), kUiOk);
    ASSERT_EQ(DisplayPanel(other), kUiOk);
    // Gives a control's rectangle in screen coordinates, the only ones in which it can be compared
    // with another window's frame.
    const auto global = [this](int control) {
        QWidget* w = Widget(control);
        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    };
    const QRect placed = PanelWindow(other)->frameGeometry();
    // The whole frame has to lie within the table, with 4 pixels of tolerance on each side.
    EXPECT_TRUE(global(MainPanel::kResultTable).adjusted(-4, -4, 4, 4).contains(placed)) << "over the table only";
    EXPECT_FALSE(placed.intersects(global(MainPanel::kVerdict)));
    EXPECT_FALSE(placed.intersects(global(MainPanel::kInputMEID)));
}

TEST_F(PanelTest, MenuEntryIsEnabledByItsCallback)
{
    QAction* entry = MenuEntryAction(panel, MainPanel::kConfigMenu);
    ASSERT_NE(entry, nullptr);
    // Without a callback the entry would do nothing when chosen, so it starts disabled.
    EXPECT_FALSE(entry->isEnabled());
    InstallMenuCallback(panel, MainPanel::kConfigMenu, Record, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    // A menu entry reports like a control: its number stands in the control's place and the event
    // is a commit.
    EXPECT_EQ(gEvents, (std::vector<Event>{{panel, MainPanel::kConfigMenu, kEventCommit, nullptr, 0}}));
    std::string name;
    SetMenuBarEntryName(panel, MainPanel::kConfigMenu, "Config");
    GetMenuBarEntryName(panel, MainPanel::kConfigMenu, name);
    EXPECT_EQ(name, "Config");
}

TEST_F(PanelTest, ClosingTheWindowRaisesTheCloseCallback)
{
    InstallPanelCloseCallback(panel, Record, nullptr);
    // Takes the same path as the operator closing the window. The event carries control 0, since
    // it belongs to the panel as a whole.
    PanelWindow(panel)->close();
    EXPECT_EQ(gEvents, (std::vector<Event>{{panel, 0, kEventCommit, nullptr, 0}}));
    // Record only notes the event and does not hide or discard the panel, so the window has to be
    // open still.
    bool visible = false;
    GetPanelVisible(panel, visible);
    EXPECT_TRUE(visible) << "the callback decides what closing means";
}

TEST_F(PanelTest, PanelDiscardedInsideItsOwnCallback)
{
    using namespace MainPanel;
    SetCtrlVisible(panel, kStart, true);
    InstallCtrlCallback(panel, kStart, DiscardOwnPanel, nullptr);
    // The button's panel is discarded while Qt is still delivering the click to that button. The
    // click has to return without touching a destroyed widget, and the handle has to be unknown as
    // soon as it does.
    QTest::mouseClick(Widget(kStart), Qt::LeftButton);
    EXPECT_EQ(PanelWindow(panel), nullptr);
    bool visible = true;
    EXPECT_EQ(GetPanelVisible(panel, visible), kUiNoSuchPanel);
}
