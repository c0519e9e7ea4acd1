// The start keys, the causes of boxes, the label's feedback and the facts a cause line
// names; see operator_screen.h.
#include "operator_screen.h"

#include "cycle.h"
#include "handset_label.h"
#include "language.h"
#include "library_boxes.h"
#include "main_window.h"
#include "measurement_panel.h"
#include "meid_panels.h"
#include "message_box.h"
#include "panel.h"
#include "port_pattern.h"
#include "settings.h"
#include "status_line.h"
#include "system_config.h"

#include <cups/cups.h>

#include <memory>

namespace {

std::vector<BoxSeen> gCycleBoxes;
std::vector<BoxSeen>* gWatchedBoxes = nullptr; // the boxes of a print-label press

constexpr int kSpaceKey = ' ';

// The label printer as the settings name it ("" for CUPS's default destination).
std::string LabelPrinterSetting()
{
    return SystemConfigValue("Common", "LabelPrinter").value_or(std::string());
}

std::string PrinterName()
{
    const std::string printer = LabelPrinterSetting();
    if (!printer.empty()) return printer;
    return EnglishTexts() ? "(the default printer)" : "（默认打印机）";
}

// Every box is told here before it shows: during a cycle it joins the cycle's boxes; between
// cycles its own cause, if it has one, goes under the verdict.
void ObserveBox(const std::string& title, const std::string& text)
{
    if (gWatchedBoxes != nullptr) gWatchedBoxes->push_back({title, text});
    if (CycleRunning()) {
        gCycleBoxes.push_back({title, text});
        return;
    }
    if (const Cause cause = CauseOfBox(title, text); cause != Cause::None)
        ShowCauseLine(CauseLine(cause, StationFacts(), EnglishTexts()));
}

} // namespace

void InstallOperatorScreen()
{
    const int panel = Mainhandle();
    InstallPanelKeyCallback(panel, StartKeyPressed, nullptr);
    InstallCtrlCallback(panel, MainPanel::kPrintLabel, PrintLabelAndTell, nullptr);
    SetMessageObserver(ObserveBox);
    FollowWindowLanguageInLibraryBoxes();
    ShowMeasurementLimits();
    ShowStatus(Status::Ready);
}

int StartKeyPressed(int panel, int, int event, void*, int eventData1, int eventData2)
{
    if (event != kEventKeyPress || ProdInfo.AutoAllocateMEID != 1) return 0;
    const int startKey = KeyOfName(Workstation.StartKey);
    if (eventData1 != kEnterKey && eventData1 != kSpaceKey && (startKey == 0 || eventData2 != startKey)) return 0;
    if (CycleRunning()) {
        ShowStatus(Status::StartIgnored);
        return 0;
    }
    // A dimmed or hidden Start button starts nothing, and neither does its key.
    bool visible = false;
    bool dimmed = true;
    GetCtrlVisible(panel, MainPanel::kStart, visible);
    GetCtrlDimmed(panel, MainPanel::kStart, dimmed);
    if (!visible || dimmed) return 0;
    return CallSNWrite(panel, MainPanel::kStart, kEventCommit, nullptr, 0, 0);
}

int PrintLabelAndTell(int panel, int control, int event, void* callbackData, int eventData1, int eventData2)
{
    if (event != kEventCommit) return 0;
    std::vector<BoxSeen> boxes;
    gWatchedBoxes = &boxes;
    PrintLabel(panel, control, event, callbackData, eventData1, eventData2);
    gWatchedBoxes = nullptr;
    const bool english = EnglishTexts();
    for (const BoxSeen& box : boxes) {
        const Cause cause = CauseOfBox(box.title, box.text);
        if (cause == Cause::None) continue;
        const Cause why = cause == Cause::PrinterFailed && LabelPrinterMissing() ? Cause::PrinterMissing : cause;
        ShowStatus(Status::LabelNotPrinted, CauseLine(why, StationFacts(), english));
        return 0;
    }
    ShowStatus(Status::LabelPrinted, PrinterName());
    return 0;
}

void BeginCycleBoxes()
{
    gCycleBoxes.clear();
}

const std::vector<BoxSeen>& CycleBoxes()
{
    return gCycleBoxes;
}

std::string SupplyName()
{
    return "GPIB" + std::to_string(fixtureParameters[0].GPIBCardNo) +
           "::" + std::to_string(fixtureParameters[0].GPIB_Address);
}

CauseFacts StationFacts()
{
    CauseFacts facts;
    facts.supply = SupplyName();
    facts.product = ProdInfo.ProjectName;
    facts.printer = PrinterName();
    facts.port =
        diag::ExpandPortPattern(Workstation.DiagPortPattern, config.ComPort).value_or(Workstation.DiagPortPattern);
    facts.model = ProdInfo.ModelName;
    facts.software = ProdInfo.SoftwareVersion;
    facts.store = Workstation.MEIDStoreDir;
    return facts;
}

bool LabelPrinterMissing()
{
    const std::string printer = LabelPrinterSetting();
    if (printer.starts_with("file:")) return false;
    struct DestDeleter {
        void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
    };
    const std::unique_ptr<cups_dest_t, DestDeleter> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.empty() ? nullptr : printer.c_str(), nullptr));
    // A scheduler that cannot be reached says nothing of its queues.
    return dest == nullptr && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
}
