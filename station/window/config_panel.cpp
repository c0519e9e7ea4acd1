// The configuration panel; see config_panel.h. It keeps the panel's handle while the panel
// is open, and the follower and query that start-up installs.
#include "config_panel.h"

#include "language.h"
#include "main_window.h"
#include "measurement_panel.h"
#include "meid_panels.h"
#include "panel.h"
#include "settings.h"
#include "station_files.h"
#include "status_line.h"
#include "system_config.h"
#include "text_fields.h"

#include <cstring>
#include <string>

namespace {
int gConfigPanel = 0;
SettingsFollower gFollower = nullptr;
CycleRunningQuery gCycleRunning = nullptr;

// A change of the settings under a running cycle would mix two products in one record.
bool RefusedDuringCycle()
{
    if (gCycleRunning == nullptr || !gCycleRunning()) return false;
    ShowBox<Box::SettingsDuringCycle>();
    return true;
}

// The product folders hold the product's files, so its name must stand as a folder name.
bool RefusedProductName(const std::string& name)
{
    if (IsPlainName(name)) return false;
    ShowBox<Box::ProductNameNotFolder>(name);
    return true;
}

std::string ChosenProduct()
{
    std::string name;
    GetCtrlVal(gConfigPanel, ConfigPanel::kProduct, name);
    return name;
}

int IntegerOf(int control)
{
    int value = 0;
    GetCtrlVal(gConfigPanel, control, value);
    return value;
}

std::string TextOf(int control)
{
    std::string value;
    GetCtrlVal(gConfigPanel, control, value);
    return value;
}

void ClosePanel()
{
    if (gConfigPanel > 0) DiscardPanel(gConfigPanel);
    gConfigPanel = 0;
}

// What a read of the system settings file changes. A read that fails part-way would leave
// keys of one product beside those of another, so the failed read is undone.
class SystemSettingsKept {
public:
    void Restore() const
    {
        CommonConfig = common_;
        ProdInfo = product_;
        Workstation = workstation_;
        SystemConfigFileName = file_;
    }

private:
    CommonSettings common_ = CommonConfig;
    ProductSettings product_ = ProdInfo;
    WorkstationSettings workstation_ = Workstation;
    std::string file_ = SystemConfigFileName;
};

// The operator's closing of the panel gives the keyboard back to the main panel, where a
// barcode scanner types.
void ClosePanelToMain()
{
    ClosePanel();
    if (Mainhandle() > 0) DisplayPanel(Mainhandle());
}

// The main panel after a confirmation: the new product's title, and the Start button or
// the MEID input box as the input mode asks.
void AdaptMainPanel()
{
    using namespace MainPanel;
    const int main = Mainhandle();
    const std::string title = std::string(CurrentProductName) + (EnglishTexts() ? " MEID Write" : " 条码写入测试站");
    SetCtrlCaption(main, kStationTitle, title);
    const bool allocated = ProdInfo.AutoAllocateMEID == 1;
    SetCtrlDimmed(main, kStart, !allocated);
    SetCtrlVisible(main, kStart, allocated);
    SetCtrlVisible(main, kInputMEID, !allocated);
    if (!allocated) SetActiveCtrl(main, kInputMEID);
    ShowMeasurementLimits();
    ShowStatus(Status::Ready);
}
} // namespace

int ConfigPara(int, int, int event, void*, int, int)
{
    if (event != kEventCommit) return 0;
    if (gConfigPanel > 0 && DisplayPanel(gConfigPanel) == kUiOk) return 0;
    gConfigPanel = 0; // the panel went with the main panel
    const std::string file = ProjectDir + "/" + ConfigPanel::kFile;
    const int handle = LoadPanel(Mainhandle(), file, ConfigPanel::kResource);
    if (handle < 0) {
        ShowBox<Box::ConfigPanelNotLoaded>(file);
        return 0;
    }
    gConfigPanel = handle;
    InstallCtrlCallback(handle, ConfigPanel::kProduct, SwithcProduct, nullptr);
    InstallCtrlCallback(handle, ConfigPanel::kOK, ConfigOK, nullptr);
    InstallCtrlCallback(handle, ConfigPanel::kCancel, ConfigCancel, nullptr);
    InstallPanelCloseCallback(handle, ConfigCancel, nullptr);
    PlacePanelBesideOrOver(handle, Mainhandle(), MainPanel::kResultTable);
    DisplayPanel(handle);
    RedrawConfigPanel();
    UpdataConfigPanel();
    return 0;
}

void UpdataConfigPanel()
{
    using namespace ConfigPanel;
    const int panel = gConfigPanel;
    DynamicInsertCtrl();
    SetCtrlVal(panel, kComPort, config.ComPort);
    SetCtrlVal(panel, kSNLength, ProdInfo.SNLength);
    SetCtrlVal(panel, kSoftwareVersion, std::string(ProdInfo.SoftwareVersion));
    SetCtrlVal(panel, kProduct, std::string(CurrentProductName));
    SetCtrlVal(panel, kLineNo, std::string(CommonConfig.LineNo));
    SetCtrlVal(panel, kMFGID, std::string(CommonConfig.MFGID));
    SetCtrlVal(panel, kGPIBCard, CommonConfig.GPIBCardNo);
    SetCtrlVal(panel, kGPIBAddress, CommonConfig.GPIB_Address);
    SetCtrlVal(panel, kSNPrefix, std::string(ProdInfo.SNPrefix));
    SetCtrlVal(panel, kServerName, std::string(ProdInfo.ServerName));
    // The station writes in the allocated mode only for 1; every other value is scanning.
    SetCtrlVal(panel, kInputMode, ProdInfo.AutoAllocateMEID == 1 ? 1 : 0);
    SetCtrlVal(panel, kPassword, std::string());
}

void DynamicInsertCtrl()
{
    const int panel = gConfigPanel;
    ClearListCtrl(panel, ConfigPanel::kProduct);
    bool listed = false;
    for (std::size_t i = 0; i < ProductTotal; ++i) {
        InsertListItem(panel, ConfigPanel::kProduct, 0, ProductNameList[i], ProductNameList[i]);
        listed = listed || std::strcmp(ProductNameList[i], CurrentProductName) == 0;
    }
    if (!listed && ProductTotal > 0) CopyField(CurrentProductName, ProductNameList[0]);
    SetCtrlVal(panel, ConfigPanel::kProduct, std::string(CurrentProductName));
}

int SwithcProduct(int, int, int event, void*, int, int)
{
    if (event != kEventCommit) return 0;
    const std::string name = ChosenProduct();
    if (RefusedDuringCycle() || RefusedProductName(name)) {
        SetCtrlVal(gConfigPanel, ConfigPanel::kProduct, std::string(CurrentProductName));
        return 0;
    }
    CopyField(CurrentProductName, name);
    ConfigFileRead();
    UpdataConfigPanel();
    return 0;
}

int ConfigOK(int, int, int event, void*, int, int)
{
    if (event != kEventCommit || gConfigPanel <= 0) return 0;
    if (RefusedDuringCycle() || RefusedProductName(ChosenProduct()) || !PasswordFits(TextOf(ConfigPanel::kPassword)))
        return 0;
    // cfg.cfg names the product only once its files have read back: a product that does
    // not read must not become the one the next start-up insists on.
    ConfigFileWrite();
    ConfigFileRead();
    const SystemSettingsKept before;
    if (ReadSystemConfigFile() != 1) {
        const OperatorBox fail = ReadSystemIniFail(); // names what the read found
        before.Restore();
        ShowBox(fail);
        return 0;
    }
    CFG_FileWrite();
    CFG_FileRead();
    ClosePanelToMain();
    if (gFollower != nullptr) gFollower();
    AdaptMainPanel();
    return 0;
}

int ConfigCancel(int, int, int event, void*, int, int)
{
    if (event == kEventCommit) ClosePanelToMain();
    return 0;
}

void RedrawConfigPanel()
{
    using namespace ConfigPanel;
    const int panel = gConfigPanel;
    SetCtrlCaption(panel, kComPort, "  COM");
    SetCtrlCaption(panel, kMFGID, "MFGID");
    SetCtrlCaption(panel, kSNPrefix, "Prefix");
    SetCtrlCaption(panel, kLineNo, "LineNo");
    SetCtrlCaption(panel, kProduct, "Project");
    SetCtrlCaption(panel, kOK, "OK");
    SetCtrlCaption(panel, kCancel, "CANCEL");
    SetCtrlCaption(panel, kGPIBAddress, "GPIBAddr");
    SetCtrlCaption(panel, kGPIBCard, "GPIBCard");
    SetCtrlCaption(panel, kSNLength, "SNlenth");
    SetCtrlCaption(panel, kSoftwareVersion, "SW_Ver");
    SetCtrlCaption(panel, kInputMode, "InputMode");
    SetListItemLabel(panel, kInputMode, 0, "Auto");
    SetListItemLabel(panel, kInputMode, 1, "Scan");
    SetCtrlCaption(panel, kPassword, "Password");
}

int ConfigFileWrite()
{
    using namespace ConfigPanel;
    if (gConfigPanel <= 0) return 0;
    ConfigPanelValues values;
    values.ComPort = IntegerOf(kComPort);
    values.SNLength = IntegerOf(kSNLength);
    values.SoftwareVersion = TextOf(kSoftwareVersion);
    values.ProductName = ChosenProduct();
    values.LineNo = TextOf(kLineNo);
    values.MFGID = TextOf(kMFGID);
    values.GPIBCardNo = IntegerOf(kGPIBCard);
    values.GPIB_Address = IntegerOf(kGPIBAddress);
    values.SNPrefix = TextOf(kSNPrefix);
    values.ServerName = TextOf(kServerName);
    values.AutoAllocateMEID = IntegerOf(kInputMode);
    values.Password = TextOf(kPassword);
    return ConfigFileWrite(values);
}

int ConfigPanelHandle()
{
    return gConfigPanel;
}

void InstallSettingsFollower(SettingsFollower follower)
{
    gFollower = follower;
}

void InstallCycleRunningQuery(CycleRunningQuery query)
{
    gCycleRunning = query;
}

void ResetConfigPanel()
{
    ClosePanel();
    gFollower = nullptr;
    gCycleRunning = nullptr;
}
