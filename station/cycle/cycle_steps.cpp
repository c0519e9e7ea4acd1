// The handset checks run in a fixed order; a failing step adds its FAIL row (with the
// station's error number where it has one) and ends the cycle.
#include "cycle_steps.h"

#include "cycle_record.h"
#include "cycle_state.h"
#include "delay.h"
#include "main_window.h"
#include "meid.h"
#include "meid_panels.h"
#include "meid_text.h"
#include "nv_operations.h"
#include "operator_screen.h"
#include "panel.h"
#include "result_table.h"
#include "row_texts.h"
#include "serial_number.h"
#include "settings.h"
#include "status_line.h"
#include "supply_operations.h"
#include "supply_units.h"
#include "write_mode.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr int kFlagCount = 8;
constexpr int kMaxReconnections = 10;
constexpr int kOffCurrentMeasurements = 11;

SupplyFault gSupplyFault = SupplyFault::None;

// A reading that failed: the driver words a reply that is no number so; anything else is
// a supply that did not answer.
void NoteFailedReading(const InstrumentError& err)
{
    const bool answered = std::strncmp(err.statusDesc, "The reply to ", 13) == 0;
    gSupplyFault = answered ? SupplyFault::NoReading : SupplyFault::Silent;
}

// The number of flag bytes before and including this station, within the eight of the item.
int StationFlags()
{
    return ProdInfo.StationNo < 0 ? 0 : (ProdInfo.StationNo > kFlagCount ? kFlagCount : ProdInfo.StationNo);
}

bool IsSpc(const std::string& spc)
{
    if (spc.size() != 6) return false;
    for (char c : spc)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Step 2: the MEID from the input box, completed when the station takes fourteen digits.
int TakeEnteredMeid()
{
    const int panel = Mainhandle();
    std::memset(ScanMEID, 0, sizeof ScanMEID);
    GetCtrlVal(panel, MainPanel::kInputMEID, ScanMEID);
    // An MEID is spelled in upper case from here on: the records compare its text exactly,
    // so a lower-case spelling of a recorded MEID would pass as a new one.
    UpperMeidInPlace(ScanMEID);
    // An entry without a check digit (a character that is no hexadecimal digit) gets none:
    // it is refused below and its record shows it as typed.
    if (const std::optional<Meid> entered = Meid::FromLeading(ScanMEID); entered && ProdInfo.MEIDlenth == 14)
        entered->CopyTo(ScanMEID);
    if (VerifyMEID(ScanMEID) != 0) {
        // The refused text goes, so the next scan finds an empty box that has the focus.
        SetCtrlVal(panel, MainPanel::kInputMEID, std::string());
        SetActiveCtrl(panel, MainPanel::kInputMEID);
        return FailStep(RowTextOf(Row::CheckMeidFail));
    }
    SetCtrlVal(panel, MainPanel::kInputMEID, std::string());
    ShowLastMeid(ScanMEID);
    return 1;
}

// Step 4: the switched-off handset's current, measured until it lies strictly inside the
// limits or eleven measurements were made, then judged with the limits included.
int OffCurrentTest()
{
    const double low = MilliamperesFromMicroamperes(ProdInfo.OffCurrentLowlimit);
    const double high = MilliamperesFromMicroamperes(ProdInfo.OffCurrentHighlimit);
    ShowStatus(Status::OffCurrent, SupplyName());
    InstrumentError err{};
    double mean = 0;
    bool measured = false;
    for (int m = 1; m <= kOffCurrentMeasurements; ++m) {
        measured = CurrentTest(0, 5, &mean, err) == 1;
        if (!measured) {
            NoteFailedReading(err);
            break;
        }
        if (low < mean && mean < high) break;
        RetryDelay(1.0);
    }
    const bool passed = measured && mean >= low && mean <= high;
    if (measured)
        RecordMeasurement(Measurement::OffCurrent, MicroamperesFromMilliamperes(mean), ProdInfo.OffCurrentLowlimit,
                          ProdInfo.OffCurrentHighlimit, passed);
    if (!passed) return FailStep(RowTextOf(Row::OffCurrentFail, MicroamperesFromMilliamperes(mean)));
    PassStep(RowTextOf(Row::OffCurrentPass, MicroamperesFromMilliamperes(mean)));
    return 1;
}

void SwitchPort2(double voltage, double current)
{
    if (tsLib.SwitchPowerSupplyPort2 != nullptr) tsLib.SwitchPowerSupplyPort2(0, 1, voltage, current, error);
}

// Steps 5 and 6: press the power key through the second output, then measure once.
int PowerOnCurrentTest()
{
    ShowStatus(Status::PowerOnCurrent, SupplyName());
    SwitchPort2(kBatteryVolts, kKeyPressLimitAmperes);
    Delay(ProdInfo.PowerOn_Press_Time);
    SwitchPort2(kBatteryVolts, kPowerOnLimitAmperes);
    Delay(1.0);
    InstrumentError err{};
    double mean = 0;
    const bool measured = CurrentTest(0, 5, &mean, err) == 1;
    if (!measured) NoteFailedReading(err);
    const bool passed = measured && mean >= ProdInfo.PowerOnCurrentLowLimit && mean <= ProdInfo.PowerOnCurrentHighLimit;
    if (measured)
        RecordMeasurement(Measurement::PowerOnCurrent, mean, ProdInfo.PowerOnCurrentLowLimit,
                          ProdInfo.PowerOnCurrentHighLimit, passed);
    if (!passed) return FailStep(RowTextOf(Row::PowerOnCurrentFail, mean));
    PassStep(RowTextOf(Row::PowerOnCurrentPass, mean));
    return 1;
}

// Steps 9 to 11: connect and wait for the handset, reconnecting up to ten times.
int ConnectHandset()
{
    const std::string searching = RowTextOf(Row::SearchingMobile);
    ShowStatus(Status::ConnectingHandset, StationFacts().port);
    MobileHandle = QLIB_ConnectServer(config.ComPort);
    if (MobileHandle == 0) return FailStep(searching);
    if (QLIB_FTM_SET_COMMAND_CODE(MobileHandle, 75) != 1) return FailStep(RowTextOf(Row::SetCommandCodeFail));

    bool answered = false;
    for (int reconnections = 0; reconnections < kMaxReconnections;) {
        if (QLIB_IsPhoneConnected(MobileHandle) == 1) {
            answered = true;
            break;
        }
        QLIB_DisconnectServer(MobileHandle);
        RetryDelay(1.0);
        MobileHandle = QLIB_ConnectServer(config.ComPort);
        ++reconnections;
    }
    if (!answered) return FailStep(RowTextOf(Row::ConnectMobileFail));
    PassStep(searching);
    ShowStatus(Status::CheckingHandset);

    if (QLIB_FTM_SET_MODE_ID(MobileHandle, 0) != 1) return FailStep(RowTextOf(Row::SetModeIdFail));
    return 1;
}

// Step 13: model and software version against the settings.
int CheckModelAndVersion()
{
    char software[kQlibBuildTextSize] = {};
    char model[kQlibBuildTextSize] = {};
    if (QLIB_DIAG_EXT_BUILD_ID_F(MobileHandle, &piMSM_HW_Version, &piMobModel, software, model) != 1)
        return FailStep(RowTextOf(Row::ReadSwVersionFail));
    if (std::strcmp(model, ProdInfo.ModelName) != 0) return FailStep(RowTextOf(Row::CheckModelFail, model));
    PassStep(RowTextOf(Row::CheckModelAndSwVersion));
    if (std::strcmp(software, ProdInfo.SoftwareVersion) != 0)
        return FailStep(RowTextOf(Row::CheckSwVersionFail, software, ProdInfo.SoftwareVersion));
    PassStep(RowTextOf(Row::CheckSwVersionPass, software));
    return 1;
}

// A refused serial number as its row shows it: the bytes outside printable ASCII as \xNN,
// so that the row names every byte the handset gave.
std::string ShownSerialNumber(const char* sn, int length)
{
    std::string shown;
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(sn[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    return shown;
}

// Step 14: sixteen raw serial-number bytes as characters, in the customer form for Davrel.
// The characters must suit the product's SNType before the serial number goes anywhere:
// a quote, a line end or a label printer's command in it would reach the records and the
// label. The Davrel form is made from sixteen hexadecimal digits, the only ones that have
// its checksum.
int ReadSerialNumber(char* out)
{
    constexpr int kLength = 16;
    unsigned char raw[kLength] = {};
    if (ReadSN(MobileHandle, raw, 3) != 1) return FailStep(RowTextOf(Row::ReadSnFail));
    for (int i = 0; i < kLength; ++i) out[i] = static_cast<char>(raw[i] < 10 ? '0' + raw[i] : raw[i] + 55);
    out[kLength] = '\0';
    const int type = ProdInfo.SNType == SN_DAVREL ? SN_HEX : ProdInfo.SNType;
    if (CheckSN(out, kLength, type) != 1) {
        const std::string shown = ShownSerialNumber(out, kLength);
        out[0] = '\0';
        return FailStep(RowTextOf(Row::CheckSnFail, shown.c_str()));
    }
    if (ProdInfo.SNType == SN_DAVREL) {
        char copy[17];
        std::memcpy(copy, out, sizeof copy);
        ConvertSNtoDavrelSN(copy, out);
    }
    PassStep(RowTextOf(Row::ReadSn));
    return 1;
}

// Steps 15 and 16: the mode byte, and the flags of the stations before this one.
int CheckModeAndFlags()
{
    unsigned char mode = 255;
    if (Read_NV_FTM_Mode(MobileHandle, &mode, 3) != 1 || mode != 0) return FailStep(RowTextOf(Row::CheckModeFail));
    PassStep(RowTextOf(Row::CheckMode));

    unsigned char flags[kFlagCount] = {};
    if (ReadProcessCtrl(MobileHandle, flags, 3) != 1) return FailStep(RowTextOf(Row::ReadProcessCtrlFail));
    for (int i = 0; i + 1 < StationFlags(); ++i)
        if (flags[i] != 1) return FailStep(RowTextOf(Row::CheckProcessCtrlFail));
    PassStep(RowTextOf(Row::CheckProcessCtrl));
    return 1;
}

// Step 17: unlock with the SPC of the settings; a value that is no SPC is never sent.
int CheckSpc()
{
    std::uint8_t accepted = 0;
    if (!IsSpc(Workstation.SPC) || QLIB_DIAG_SPC_F(MobileHandle, Workstation.SPC.c_str(), &accepted) != 1 ||
        accepted != 1)
        return FailStep(RowTextOf(Row::CheckSpcFail));
    PassStep(RowTextOf(Row::CheckSpc));
    return 1;
}

// Step 20: this station and the ones before it passed; the later ones are cleared.
int MarkStation()
{
    unsigned char flags[kFlagCount] = {};
    for (int i = 0; i < StationFlags(); ++i) flags[i] = 1;
    if (WriteProcessCtrl(MobileHandle, flags, 3) != 1) return FailStep(RowTextOf(Row::WriteProcessCtrlFail));
    PassStep(RowTextOf(Row::WriteProcessCtrl));
    return 1;
}

} // namespace

SupplyFault SupplyFaultOfCycle()
{
    return gSupplyFault;
}

void ResetSupplyFault()
{
    gSupplyFault = SupplyFault::None;
}

int CurrentTest(int slot, int count, double* result, InstrumentError& err)
{
    if (tsLib.Read_Current == nullptr || count <= 0) return 0;
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        if (tsLib.Read_Current(slot, err) != 1) return 0;
        sum += Current_Feedback;
    }
    *result = sum / count;
    return 1;
}

int TakeEntry(char* serialNumberOut)
{
    serialNumberOut[0] = '\0';
    return ProdInfo.AutoAllocateMEID == 0 ? TakeEnteredMeid() : 1;
}

int fWriteMEID(char* serialNumberOut)
{
    if (CommonConfig.GPIB_control != 1) ShowStatus(Status::ConnectingHandset, StationFacts().port);
    Delay(1.0);

    if (CommonConfig.GPIB_control == 1) {
        if (OffCurrentTest() == 0) return 0;
        if (PowerOnCurrentTest() == 0) return 0;
    }
    if (ProdInfo.PowerOn_Delay_Time > 0) ShowStatus(Status::PowerOnDelay, std::to_string(ProdInfo.PowerOn_Delay_Time));
    Delay(ProdInfo.PowerOn_Delay_Time);
    Delay(ProdInfo.PowerOn_Delay_Time / 1000.0);

    if (ConnectHandset() == 0) return 0;
    if (ProdInfo.VersionControl != 0 && CheckModelAndVersion() == 0) return 0;
    if (ReadSerialNumber(serialNumberOut) == 0) return 0;
    if (CheckModeAndFlags() == 0) return 0;
    if (CheckSpc() == 0) return 0;
    ShowStatus(Status::Writing);
    if (RunWriteMode() != 1) return 0;

    if (ProdInfo.AutoBackupData != 0 && BackUpdata(MobileHandle, 2) != 1) return FailStep(RowTextOf(Row::BackupFail));
    if (MarkStation() == 0) return 0;
    Delay(0.5);
    return 1;
}
