// One cycle runs to its end inside its callback. Its rows and waits let the window handle
// events, so a second start command can arrive meanwhile; it is ignored.
#include "cycle.h"

#include "counters.h"
#include "cycle_record.h"
#include "cycle_rows.h"
#include "cycle_state.h"
#include "cycle_steps.h"
#include "date_time.h"
#include "delay.h"
#include "handset_label.h"
#include "language.h"
#include "main_window.h"
#include "measurement_panel.h"
#include "meid_panels.h"
#include "nv_operations.h"
#include "operator_screen.h"
#include "paint_pacing.h"
#include "panel.h"
#include "result_file.h"
#include "result_table.h"
#include "row_texts.h"
#include "settings.h"
#include "station_log.h"
#include "station_state.h"
#include "status_line.h"
#include "supply_discovery.h"
#include "supply_operations.h"
#include "supply_units.h"
#include "verdict_display.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

bool running = false;
std::vector<std::function<void()>> afterCycle;

enum class Starter { Start, CallSNWrite };

void PowerUp()
{
    ShowStatus(Status::Powering, SupplyName());
    ReachPowerSupply();
    if (tsLib.SetVoltageCurrent != nullptr) tsLib.SetVoltageCurrent(0, kBatteryVolts, kPowerUpLimitAmperes, error);
    Delay(0.2);
    if (tsLib.SwitchPowerSupply != nullptr) tsLib.SwitchPowerSupply(0, 1, error);
    if (tsLib.SwitchPowerSupplyPort2 != nullptr)
        tsLib.SwitchPowerSupplyPort2(0, 1, kKeyReleasedVolts, kKeyPressLimitAmperes, error);
}

void PowerDown()
{
    if (tsLib.SwitchPowerSupply != nullptr) tsLib.SwitchPowerSupply(0, 0, error);
    if (tsLib.SwitchPowerSupplyPort2 != nullptr)
        tsLib.SwitchPowerSupplyPort2(0, 0, kBatteryVolts, kPowerOnLimitAmperes, error);
    ReportLostPowerSupply();
}

// The text of the cycle's first FAIL row; empty when none failed.
std::string FirstFailRow()
{
    const int panel = Mainhandle();
    int rows = 0;
    GetNumTableRows(panel, TableCtrl(), rows);
    for (int row = 1; row <= rows; ++row) {
        std::string result;
        GetTableCellVal(panel, TableCtrl(), row, 3, result);
        if (result != "FAIL") continue;
        std::string text;
        GetTableCellVal(panel, TableCtrl(), row, 2, text);
        return text;
    }
    return {};
}

// Under the verdict of a failed cycle: what went wrong and what to do next.
void ShowCauseOfFailure()
{
    CycleFailure failure;
    failure.failRow = FirstFailRow();
    failure.boxes = CycleBoxes();
    failure.supplySilent = SupplyFaultOfCycle() == SupplyFault::Silent;
    failure.supplyNoReading = SupplyFaultOfCycle() == SupplyFault::NoReading;
    failure.printerMissing = RowOfText(failure.failRow) == Row::PrintLabelFail && LabelPrinterMissing();
    failure.meidLength = ProdInfo.MEIDlenth;
    ShowCauseLine(CauseLine(CauseOfCycle(failure), StationFacts(), EnglishTexts()));
}

// Text scanned while the cycle ran belongs to no cycle: the next one starts from an empty box.
void ClearScannedText(int panel)
{
    std::string scanned;
    GetCtrlVal(panel, MainPanel::kInputMEID, scanned);
    if (scanned.empty()) return;
    SetCtrlVal(panel, MainPanel::kInputMEID, std::string());
    ShowStatus(Status::ScanCleared);
}

// The row of the step that failed the cycle and its error number ("ES02"); empty when no
// row failed.
std::pair<std::string, std::string> FailingRow()
{
    std::string text = FirstFailRow();
    std::string code = ErrorNumberOfRow(text);
    return {std::move(text), std::move(code)};
}

void LogCycle(int verdict, double seconds)
{
    std::string line = std::string("MEID=") + ScanMEID + " SN=" + serialNumber + (verdict == 1 ? " PASS" : " FAIL");
    if (verdict != 1) {
        const auto [row, code] = FailingRow();
        line += " row=\"" + row + "\" ErrCode=" + code;
    }
    LogLine("cycle", line + " time=" + Format("%.2fs", seconds));
}

void RunCycle(Starter starter)
{
    running = true;
    const int panel = Mainhandle();
    const bool chineseOnly = starter == Starter::Start;
    const bool dimStart = starter == Starter::CallSNWrite && ProdInfo.AutoAllocateMEID == 1;

    if (dimStart) SetCtrlDimmed(panel, MainPanel::kStart, true);
    const double started = Timer();
    std::snprintf(StartTime, sizeof StartTime, "StartTime          =%s\n", NowDigits().c_str());

    BeginCycleBoxes();
    BeginCycleRecord();
    ResetSupplyFault();
    ShowVerdict(VerdictState::Testing);
    ShowCauseLine({});
    ShowMeasurementLimits();
    // The record and the last-MEID display follow this cycle's handset only: until the
    // cycle knows an MEID it shows none and keeps none of an earlier cycle's.
    char earlier[sizeof ScanMEID];
    std::memcpy(earlier, ScanMEID, sizeof earlier);
    std::memset(ScanMEID, 0, sizeof ScanMEID);
    ShowLastMeid({});
    int rows = 0;
    GetNumTableRows(panel, TableCtrl(), rows);
    if (rows > 0) DeleteTableRows(panel, TableCtrl(), 1, -1);
    ProcessSystemEventsIfDue();

    currID = 1;
    DispTestResult(1, RowTextIn(!chineseOnly && EnglishTexts(), Row::StartTesting).c_str());
    // A refused entry ends the cycle before the supply powers anything.
    const bool entered = TakeEntry(serialNumber) == 1;
    const bool supply = entered && CommonConfig.GPIB_control == 1;
    if (supply) PowerUp();

    const int verdict = entered ? fWriteMEID(serialNumber) : 0;
    QLIB_DisconnectServer(MobileHandle);
    MobileHandle = 0;
    if (dimStart) SetCtrlDimmed(panel, MainPanel::kStart, false);
    // A failure is shown before the supply is switched off: a supply that stopped answering
    // keeps each of those commands waiting for it.
    if (verdict != 1) {
        ShowVerdict(VerdictState::Fail);
        ShowCauseOfFailure();
        DrawNow();
    }
    if (supply) PowerDown();

    if (verdict == 1) {
        NotePassedHandset();
        ShowVerdict(VerdictState::Pass);
        const double elapsed = Timer() - started;
        DispTestResult(1, RowTextIn(!chineseOnly && EnglishTexts(), Row::TestTime).c_str());
        SetTableCellVal(panel, TableCtrl(), currID - 1, 3, Format("%3.2fs", elapsed));
    }
    // The record first: a cycle counts only once its record is on disk, so a lost record
    // or a crash in between leaves the counter behind, never ahead.
    if (StoreTestResult(verdict, ScanMEID)) {
        if (verdict == 1) PassFailFileWrite("TotalPass.txt", gPassCounter);
        else PassFailFileWrite("TotalFail.txt", gFailCounter);
    }
    FinishCycleRecord(verdict, ScanMEID, serialNumber);
    StoreCycleRecord(CurrentCycleRecord());
    SendCycleRecord(CurrentCycleRecord());
    // The print-label button prints the last handset's label again, also after a cycle
    // that ended before it knew an MEID.
    if (ScanMEID[0] == '\0') std::memcpy(ScanMEID, earlier, sizeof ScanMEID);
    UpdatePassFailInterface();
    ShowYield(ProductYieldToday(), EnglishTexts());
    // A passed cycle may still have met a box (a record or a counter not written).
    if (verdict == 1) {
        CycleFailure seen;
        seen.boxes = CycleBoxes();
        ShowCauseLine(CauseLine(CauseOfCycle(seen), StationFacts(), EnglishTexts()));
    }
    bool scannedMode = false;
    GetCtrlVisible(panel, MainPanel::kInputMEID, scannedMode);
    if (scannedMode) ClearScannedText(panel);
    DrawNow(); // the verdict at once, not with the next paint
    LogCycle(verdict, Timer() - started);
    running = false;
    for (auto& step : std::exchange(afterCycle, {})) step();
}

void RefuseWithoutDatabase()
{
    ShowBox<Box::NotConnectedToServer>();
}

} // namespace

bool CycleRunning()
{
    return running;
}

void AfterCycle(std::function<void()> step)
{
    if (running) afterCycle.push_back(std::move(step));
    else step();
}

int START(int, int, int event, void*, int, int)
{
    if (event != kEventCommit) return 0;
    if (running) {
        ShowStatus(Status::StartIgnored);
        return 0;
    }
    if (SQLConnected == 0) {
        RefuseWithoutDatabase();
        return 0;
    }
    RunCycle(Starter::Start);
    return 0;
}

int CallSNWrite(int panel, int control, int event, void*, int eventData1, int)
{
    if (event != kEventCommit && event != kEventKeyPress) return 0;
    const bool enter = event == kEventKeyPress && eventData1 == kEnterKey;
    const bool accepted = ProdInfo.AutoAllocateMEID == 1 || (ProdInfo.AutoAllocateMEID == 0 && enter);
    if (!accepted) return 0;
    if (running) {
        if (enter && control == MainPanel::kInputMEID) {
            SetCtrlVal(panel, MainPanel::kInputMEID, std::string());
            ShowStatus(Status::ScanCleared);
        } else if (event == kEventCommit || enter) {
            ShowStatus(Status::StartIgnored);
        }
        return 0;
    }
    if (ProdInfo.ConnectServer != 0 && SQLConnected == 0) {
        RefuseWithoutDatabase();
        return 0;
    }
    RunCycle(Starter::CallSNWrite);
    return 0;
}
