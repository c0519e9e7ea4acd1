/*
 * Sets up a temporary station folder around a simulated handset and supply, and runs the station
 * inside the test's own process. The constructor creates both simulators and fills the settings
 * tables, Write turns those into the station's files, and RunOperator starts the station with a
 * callback that plays the operator. Within that callback the typing, clicking and menu helpers act
 * on the main window, while Table and Verdict read it back. HOME and the message handler belong to
 * the whole process, so two benches alive at once would disturb each other.
 */
#include "station_fixture.h"

#include "main_window.h"
#include "meid_panels.h"
#include "message_box.h"
#include "panel.h"
#include "panel_widgets.h"
#include "startup.h"
#include "station_driver.h"
#include "supply_discovery.h"
#include "supply_operations.h"
#include "visa_library.h"

#include <QAbstractButton>
#include <QAction>
#include <QTest>
#include <QWidget>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

fs::path FreshRoot()
{
    // The process id separates test programs running side by side, the counter the benches of one
    // program: meid-bench-4711-0, then meid-bench-4711-1.
    static std::atomic<int> counter{0};
    const fs::path root = fs::temp_directory_path() /
                          ("meid-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids come round again, so a folder left by an earlier run could have this name.
    fs::remove_all(root);
    fs::create_directories(root);
    return root;
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace

StationBench::StationBench(const std::string& supplyModel)
    : root_(FreshRoot()), programDir_(root_ / "station"), storeDir_(root_ / "store" / "MEID")
{
    // Kept for the destructor, which takes an empty oldHome_ to mean that HOME was not set.
    if (const char* home = std::getenv("HOME")) oldHome_ = home;
    fs::create_directories(root_ / "home");
    ::setenv("HOME", (root_ / "home").c_str(), 1);

    handset_sim::SimulatorOptions handsetOptions;
    handsetOptions.link_path = (root_ / "dev" / "ttyDIAG0").string();
    handsetOptions.identity.model = "MEIDSIM";
    handsetOptions.identity.sw_version = "SIM_V1.00";
    handsetOptions.identity.spc = "000000";
    fs::create_directories(root_ / "dev");
    handset_ = std::make_unique<handset_sim::HandsetSimulator>(handsetOptions);
    handset_->SetMode(0);
    handset_->SetProcessCtrl({1, 1, 0, 0, 0, 0, 0, 0});
    handset_->SetSerialNumber({1, 2, 10, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});

    supply_sim::SupplySimOptions supplyOptions;
    supplyOptions.model = supplyModel;
    // Both loads lie inside the limits set below: 50e-6 is 50 millionths, between 10 and 100, and
    // 45e-3 is 45 thousandths, between 20 and 80.
    supplyOptions.load.offCurrent = 50e-6;
    supplyOptions.load.onCurrent = 45e-3;
    supply_ = std::make_unique<supply_sim::SupplySimulator>(supplyOptions);

    // Filled after the simulators exist, because the port pattern comes from the running handset.
    common_ = {{"GPIB_control", "1"},
               {"DiagPortPattern", handset_->PortPattern()},
               {"MEIDStoreDir", storeDir_.string()}};
    product_ = {{"ModelName", "MEIDSIM"},         {"SNType", "HEX"},
                {"MEIDlenth", "14"},              {"StationNo", "3"},
                {"AutoAllocateMEID", "0"},        {"PrintLabel", "0"},
                {"Print15DigitMEID", "0"},        {"VBATCalEnable", "0"},
                {"VbatADCChannel", "0"},          {"StandardLowVBATADC", "0"},
                {"StandardHighVBATADC", "0"},     {"SetNormalMode", "0"},
                {"VersionControl", "1"},          {"OffCurrentLowlimit", "10"},
                {"OffCurrentHighlimit", "100"},   {"PowerOnCurrentLowLimit", "20"},
                {"PowerOnCurrentHighLimit", "80"}, {"PowerOn_Press_Time", "0"},
                {"PowerOn_Delay_Time", "0"},      {"VChargerTest", "0"},
                {"VChargeCurr_Lowlimit", "0"},    {"VChargeCurr_Highlimit", "0"},
                {"RTCTest", "0"},                 {"ConnectServer", "0"},
                {"Language", "ENGLISH"},          {"AutoBackupData", "0"},
                {"SPC", "000000"}};
}

StationBench::~StationBench()
{
    // The handler installed by RunOperator captures this bench, so it must go before the bench
    // does.
    SetMessageHandler({});
    handset_.reset();
    supply_.reset();
    if (oldHome_.empty()) ::unsetenv("HOME");
    else ::setenv("HOME", oldHome_.c_str(), 1);
    // With an error code, a folder that cannot be removed does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void StationBench::Write()
{
    const fs::path product = programDir_ / "config" / "DEMO";
    fs::create_directories(product);
    fs::copy_file(MEID_UI_FILE, programDir_ / "MEID.ui", fs::copy_options::overwrite_existing);
    WriteText(programDir_ / "cfg.cfg", "CurrentProductName=DEMO\r\n");

    std::ostringstream ini;
    ini << "[Common]\r\n";
    for (const auto& [key, value] : common_) ini << key << "=" << value << "\r\n";
    // Maps the GPIB address to the simulated supply; card 0 and address 5 must match GPIBCardNo
    // and GPIB_Address in DEMO_config.txt below.
    ini << "\r\n[VISA]\r\nGPIB0::5::0::INSTR=" << supply_->Resource() << "\r\n\r\n[DEMO]\r\n";
    for (const auto& [key, value] : product_) ini << key << "=" << value << "\r\n";
    WriteText(product / "DEMO_system.ini", ini.str());

    WriteText(product / "DEMO_config.txt",
              "ComPort=" + std::to_string(handset_->ComPort()) +
                  "\r\nSNLength=16\r\nSoftwareVersion=SIM_V1.00\r\nLineNo=L1\r\nMFGID=MFG01\r\n"
                  "GPIBCardNo=0\r\nGPIB_Address=5\r\nSNPrefix=X\r\nServerName=none\r\nUserID=line\r\n"
                  "Password=secret\r\n");
    // RunOperator writes the files only while this is false, so later changes to the settings
    // tables need another call of Write.
    written_ = true;
}

int StationBench::RunOperator(const std::function<void()>& actions)
{
    if (!written_) Write();
    // Each run starts with an empty list, so messages_ holds the boxes of the latest run only.
    messages_.clear();
    SetMessageHandler([this](const std::string& title, const std::string& text) {
        messages_.push_back({title, text});
    });
    // Our own VISA, whatever this machine has installed; and the supply set up afresh.
    SetVisaLibraryNames({});
    FixtureResourceControl(0, 0);
    tsLib = {};
    return RunStationWith(programDir_.string(), actions);
}

// Sends no Return; the entry is completed separately with PressEnter.
void StationBench::TypeMeid(const std::string& text)
{
    QWidget* box = CtrlWidget(Mainhandle(), MainPanel::kInputMEID);
    box->setFocus();
    QTest::keyClicks(box, QString::fromStdString(text));
}

void StationBench::PressEnter()
{
    QTest::keyClick(CtrlWidget(Mainhandle(), MainPanel::kInputMEID), Qt::Key_Return);
}

void StationBench::ClickStart()
{
    QTest::mouseClick(CtrlWidget(Mainhandle(), MainPanel::kStart), Qt::LeftButton);
}

// Triggers the entry's action directly, without opening the menu.
void StationBench::ChooseMenu(int entry)
{
    MenuEntryAction(Mainhandle(), entry)->trigger();
}

std::vector<TableRow> StationBench::Table() const
{
    std::vector<TableRow> rows;
    int count = 0;
    GetNumTableRows(Mainhandle(), MainPanel::kResultTable, count);
    // Table rows and columns count from 1.
    for (int row = 1; row <= count; ++row) {
        TableRow r;
        GetTableCellVal(Mainhandle(), MainPanel::kResultTable, row, 1, r.number);
        GetTableCellVal(Mainhandle(), MainPanel::kResultTable, row, 2, r.text);
        GetTableCellVal(Mainhandle(), MainPanel::kResultTable, row, 3, r.result);
        rows.push_back(r);
    }
    return rows;
}

std::string StationBench::Verdict() const
{
    std::string text;
    GetCtrlVal(Mainhandle(), MainPanel::kVerdict, text);
    return text;
}

int StationBench::VerdictColor() const
{
    // Stays -1 if no colour is read.
    int color = -1;
    GetCtrlTextColor(Mainhandle(), MainPanel::kVerdict, color);
    return color;
}

// A missing file reads as an empty string, just like an empty one.
std::string StationBench::ReadFile(const fs::path& path) const
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
