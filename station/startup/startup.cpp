// The start-up order of the station, in one function, and its shutdown; see startup.h.
// Every refusal of start-up shows its message box and ends the run; the guards below
// discard the main panel and close the window system on every way out.
#include "startup.h"

#include "builtin_visa.h"
#include "config_panel.h"
#include "counters.h"
#include "cycle.h"
#include "cycle_record.h"
#include "cycle_rows.h"
#include "cycle_state.h"
#include "delay.h"
#include "handset_label.h"
#include "language.h"
#include "local_store.h"
#include "main_window.h"
#include "meid_panels.h"
#include "operator_screen.h"
#include "panel.h"
#include "password_protection.h"
#include "qlib.h"
#include "result_file.h"
#include "row_texts.h"
#include "settings.h"
#include "sqllib.h"
#include "station_files.h"
#include "station_lock.h"
#include "station_log.h"
#include "station_state.h"
#include "stop_signals.h"
#include "supply_operations.h"
#include "system_config.h"
#include "text_fields.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace {
GpibBoardOffline gBoardOffline = nullptr;

constexpr int kRefused = 1; // what a refused start-up returns, after its box

// Runs an ending step (closing the window system, discarding the main panel) when
// start-up ends, whichever way it ends.
class AtExit {
public:
    explicit AtExit(void (*step)()) : step_(step) {}
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;
    ~AtExit() { step_(); }

private:
    void (*step_)();
};

void ResetRunState()
{
    ResetSettings();
    ResetStationState();
    ResetCounters();
    ResetCycleState();
    ResetCycleRecord();
    ResetResultState();
    ResetLabelRecord();
    ResetConfigPanel();
    ResetSupplyState();
    ResetStationLog();
}

// Start commands: the Start button and Enter in the MEID input box run the cycle of every
// mode; the menu entry runs the one that always needs the database connection. The
// print-label button prints the last handset's label again.
void InstallCycleCallbacks()
{
    InstallCtrlCallback(Mainhandle(), MainPanel::kStart, CallSNWrite, nullptr);
    InstallCtrlCallback(Mainhandle(), MainPanel::kInputMEID, CallSNWrite, nullptr);
    InstallMenuCallback(Mainhandle(), MainPanel::kStartMenu, START, nullptr);
    InstallCtrlCallback(Mainhandle(), MainPanel::kPrintLabel, PrintLabel, nullptr);
    InstallMenuCallback(Mainhandle(), MainPanel::kQuitMenu, Quit, nullptr);
    InstallOperatorScreen();
}

void ShowStationTitle()
{
    const std::string title =
        std::string(ProdInfo.ProjectName) + (EnglishTexts() ? " MEID Write Test" : " MEID写入测试站");
    SetCtrlCaption(Mainhandle(), MainPanel::kStationTitle, title);
}

// Limits the MEID input box to MEIDlenth characters; false after the "Warn" box when the
// setting is neither 14 nor 15.
bool LimitMEIDInput()
{
    if (ProdInfo.MEIDlenth == 14 || ProdInfo.MEIDlenth == 15) {
        SetCtrlMaxLength(Mainhandle(), MainPanel::kInputMEID, ProdInfo.MEIDlenth);
        return true;
    }
    ShowBox<Box::MeidLengthInvalid>();
    return false;
}

// In the allocated mode the Start button starts a cycle and there is no MEID to enter.
void ShowInputMode()
{
    if (ProdInfo.AutoAllocateMEID == 1) {
        SetCtrlVisible(Mainhandle(), MainPanel::kStart, true);
        SetCtrlVisible(Mainhandle(), MainPanel::kInputMEID, false);
    }
    bool inputVisible = false;
    GetCtrlVisible(Mainhandle(), MainPanel::kInputMEID, inputVisible);
    if (inputVisible) SetActiveCtrl(Mainhandle(), MainPanel::kInputMEID);
}

// The SQLite file ServerName names, as the library finds it (a relative name from the
// program's folder); empty for the other databases.
std::string SqliteFileOf(std::string_view serverName)
{
    constexpr std::string_view kSqlite = "sqlite:";
    if (!serverName.starts_with(kSqlite) || serverName.size() == kSqlite.size()) return {};
    const std::string name(serverName.substr(kSqlite.size()));
    return name.front() == '/' ? name : ProgramFolder() + "/" + name;
}

// The settings a database connection is made from.
struct DatabaseLogin {
    int connectServer = 0;
    std::string server;
    std::string database;
    std::string user;
    PasswordDigest secret{}; // no copy of the password
    bool operator==(const DatabaseLogin&) const = default;
};

DatabaseLogin CurrentLogin()
{
    return {ProdInfo.ConnectServer, ProdInfo.ServerName, DataBase, UserID, DigestOfPassword(password)};
}

// The login of the last connection made or tried; every start-up sets it.
DatabaseLogin gDatabaseLogin;

// Connects to the production database when the product works with one, and makes sure
// the product's tables exist there. The library shows its own box on a failure; the
// station adds its own, and start-up goes on without the database.
void ConnectProductionDatabase()
{
    gDatabaseLogin = CurrentLogin();
    if (ProdInfo.ConnectServer == 0) return;
    // The library makes an SQLite file that is not there: a mistyped name would split the
    // line's pool without a word.
    const std::string file = SqliteFileOf(ProdInfo.ServerName);
    std::error_code ec;
    const bool made = !file.empty() && !std::filesystem::exists(file, ec) && !ec;
    SQLConnected = SQLConnect(ProdInfo.ServerName, DataBase, UserID, password) == SQLLIB_OK ? 1 : 0;
    if (SQLConnected == 0) {
        ShowBox<Box::ConnectServerError>();
        return;
    }
    if (made) ShowBox<Box::NewEmptyDatabase>(file);
    if (SQL_CreateTable(ProdInfo.ProjectName) != SQLLIB_OK) ShowBox<Box::CreateTableFail>();
    if (MakeCycleTables() == 0) SendUnsentCycles();
}

// After a confirmation of the configuration panel: a changed login connects anew, the
// former connection closed first; the same login makes sure the confirmed product's
// tables exist.
void FollowDatabaseSettings()
{
    if (CurrentLogin() == gDatabaseLogin) {
        if (SQLConnected == 1 && SQL_CreateTable(ProdInfo.ProjectName) != SQLLIB_OK) {
            ShowBox<Box::CreateTableFail>();
        }
        if (SQLConnected == 1) MakeCycleTables();
        return;
    }
    if (SQLConnected == 1) SQLDisConnect();
    SQLConnected = 0;
    ConnectProductionDatabase();
}

// The configuration panel, and what follows its confirmation: the handset link's port
// pattern, the length of the MEID input box (kept when MEIDlenth allows neither) and the
// database connection.
void InstallConfigPanel()
{
    InstallMenuCallback(Mainhandle(), MainPanel::kConfigMenu, ConfigPara, nullptr);
    InstallCycleRunningQuery(CycleRunning);
    InstallSettingsFollower([] {
        SetLogSecrets({password});
        ApplyWorkstationSettings();
        if (ProdInfo.MEIDlenth == 14 || ProdInfo.MEIDlenth == 15) {
            SetCtrlMaxLength(Mainhandle(), MainPanel::kInputMEID, ProdInfo.MEIDlenth);
        }
        FollowDatabaseSettings();
    });
}

void LoadCounters()
{
    const int fail = PassFailFileRead("TotalFail.txt", gFailCounter);
    const int pass = PassFailFileRead("TotalPass.txt", gPassCounter);
    if (fail == -2 || pass == -2) ShowBox<Box::ChangeButtplug>();
    UpdatePassFailInterface();
    ShowYield(ProductYieldToday(), EnglishTexts());
}

void ReadComputerName()
{
    char name[sizeof ComputerName + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return;
    CopyField(ComputerName, name);
}

// Every cycle must be recorded: a station whose result files cannot be made would write
// MEIDs into handsets and record none of them, so it does not start.
bool MakeResultFolder()
{
    const std::filesystem::path folder = std::filesystem::path(ProjectDir) / "Result";
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        ShowBox<Box::ResultFolderNotMade>(folder.string());
        return false;
    }
    char path[kResultPathSize];
    if (GetResultName(path, "000000000000000") == 0 || GetNoMeidResultName(path) == 0) {
        ShowBox<Box::ResultPathsTooLong>(folder.string(), std::to_string(kResultPathSize - 1));
        return false;
    }
    return true;
}
// Stand-alone writing relies on the local MEID store: a store folder that cannot take
// entries is told at once (every cycle then fails at the store, naming it again).
void CheckMEIDStore()
{
    if (ProdInfo.ConnectServer != 0 || ProdInfo.AutoAllocateMEID != 0) return;
    if (std::string problem; !PrepareMEIDStore(problem)) ShowBox<Box::MeidStoreProblem>(problem);
}
} // namespace

void ApplyWorkstationSettings()
{
    // The settings reader keeps only patterns the link takes.
    QLIB_SetDiagPortPattern(Workstation.DiagPortPattern.c_str());
    SetVisaAliasResolver(
        [](const std::string& resource) { return SystemConfigValue("VISA", resource).value_or(std::string()); });
}

std::string ProgramFolder()
{
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec).string() : program.parent_path().string();
}

void FindProducts()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(std::filesystem::path(ProjectDir) / "config", ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        const std::string name = it->path().filename().string();
        // Only the names of the product-name rule: one with a blank could be listed and
        // chosen but never named in the station file's one word again, one with ']' never
        // read as its section, and a long one not held whole by the tables.
        if (!it->is_directory(kindError) || name.starts_with('.') || !IsPlainName(name)) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    if (names.size() > kMaxProducts) names.resize(kMaxProducts);
    for (auto& entry : ProductNameList) CopyField(entry, "");
    for (std::size_t i = 0; i < names.size(); ++i) CopyField(ProductNameList[i], names[i]);
    ProductTotal = static_cast<std::uint16_t>(names.size());
}

int RunStation(const std::string& programDir, int argc, char** argv)
{
    ResetRunState();
    // The station's files (results, counters, store, settings, the SQLite database) are for
    // the station's group, never for other users.
    ::umask(0007);
    if (!StartUserInterface(argc, argv)) {
        std::fprintf(stderr, "MEID: no display: the station window needs a desktop session (DISPLAY or "
                             "WAYLAND_DISPLAY set); MEID --check needs none\n");
        return kRefused;
    }
    const AtExit closeUserInterface(CloseUserInterface);
    ProjectDir = programDir;
    OpenStationLog(programDir);
    LogLine("start", "MEID " MEID_VERSION " in " + programDir + ", process " + std::to_string(::getpid()));
    const StationFolderLock lock(programDir);
    if (lock.HeldByAnother()) {
        ShowBox<Box::StationFolderInUse>(programDir);
        return kRefused;
    }

    FindProducts();
    CFG_FileRead();
    // cfg.cfg named a product whose name no station can use; CFG_FileRead said why.
    if (CurrentProductName[0] != '\0' && !IsPlainName(CurrentProductName)) return kRefused;
    // Sealed before anything can refuse the start, so that no refusal leaves it in the clear.
    SealClearPassword();
    if (!ConfigFileRead()) {
        ShowBox<Box::ReadConfigFileFail>();
        return kRefused;
    }
    SetLogSecrets({password});
    if (ReadSystemConfigFile() != 1) {
        ShowBox(ReadSystemIniFail());
        return kRefused;
    }
    CopyField(ProdInfo.ProjectName, CurrentProductName);
    LogLine("settings", "product " + std::string(ProdInfo.ProjectName) + ", ConnectServer " +
                            std::to_string(ProdInfo.ConnectServer) + ", AutoAllocateMEID " +
                            std::to_string(ProdInfo.AutoAllocateMEID) + ", GPIB_control " +
                            std::to_string(CommonConfig.GPIB_control));
    ApplyWorkstationSettings();
    QLIB_SetIdleHook(ProcessSystemEvents);

    ConnectProductionDatabase();

    const AtExit discardMainPanel(DiscardMainPanel);
    if (LoadMainPanel() < 0) return -1;
    DisplayPanel(Mainhandle());
    InstallPanelCloseCallback(Mainhandle(), Quit, nullptr);
    InstallCycleCallbacks();
    InstallConfigPanel();
    if (EnglishTexts()) RedrawMainUIR();
    ShowStationTitle();
    if (!LimitMEIDInput()) return kRefused;
    ShowInputMode();
    LoadCounters();
    ReadComputerName();

    if (CommonConfig.GPIB_control == 1) ShowConnecting(true);
    const int supplyStarted = StartUpPowerSupply();
    ShowConnecting(false);
    if (supplyStarted == 0) return kRefused;

    if (!MakeResultFolder()) return 0;
    CheckMEIDStore();
    {
        // A service manager's stop or Ctrl-C is the operator's Quit.
        const StopSignalWatch stopSignals([] {
            LogLine("stop", "a stop signal: the station ends as Quit does");
            Quit(Mainhandle(), 0, kEventCommit, nullptr, 0, 0);
        });
        LogLine("ready", "the station takes the first handset");
        RunUserInterface();
    }
    LogLine("stop", "the station ends");
    DiscardMainPanel();
    CloseGpib();
    return 0;
}

int Quit(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/)
{
    if (event != kEventCommit) return 0;
    // A cycle that runs ends first: ending the event loop now would close every message box
    // of its remaining steps unseen, and disconnecting now would fail its remaining
    // database steps after the handset has been written.
    AfterCycle([] {
        if (ProdInfo.ConnectServer != 0) SQLDisConnect();
        QuitUserInterface(0);
    });
    return 0;
}

int CloseGpib()
{
    if (OpenedBoard != 0 && gBoardOffline != nullptr) gBoardOffline(OpenedBoard);
    OpenedBoard = 0;
    return 0;
}

void InstallGpibBoardOffline(GpibBoardOffline offline)
{
    gBoardOffline = offline;
}
