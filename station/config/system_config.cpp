// Reader of the system settings file; see system_config.h. The required keys are read in
// a fixed order, each into its field, and the first one missing or unusable ends the read.
#include "system_config.h"

#include "file_replace.h"
#include "ini_file.h"
#include "message_box.h"
#include "panel.h"
#include "port_pattern.h"
#include "settings.h"
#include "settings_lines.h"
#include "text_fields.h"

#include <climits>

namespace {
enum class Conversion { Integer, ModelName, SNTypeKeyword, LanguageKeyword };

// What an integer key may hold, for the keys whose use breaks outside a range.
struct Range {
    int least;
    int most;
    const char* meaning; // said to the technician when a value lies outside
};

constexpr Range kAnyNumber{INT_MIN, INT_MAX, nullptr};
// A wait of the cycle: beyond a minute the station looks hung to the operator.
constexpr Range kWaitSeconds{0, 60, "a wait of 0 to 60 seconds"};
// Positions above 8 count as 8; none before 1 exists, and 0 would clear every flag.
constexpr Range kStationPosition{1, INT_MAX, "the station's position in the line, 1 to 8"};

struct RequiredKey {
    bool common; // section "Common"; otherwise the product's section
    const char* name;
    Conversion conversion;
    int* field; // for the integer and keyword conversions
    Range range = kAnyNumber;
};

const RequiredKey kRequiredKeys[] = {
    {true, "GPIB_control", Conversion::Integer, &CommonConfig.GPIB_control},
    {false, "ModelName", Conversion::ModelName, nullptr},
    {false, "SNType", Conversion::SNTypeKeyword, &ProdInfo.SNType},
    {false, "MEIDlenth", Conversion::Integer, &ProdInfo.MEIDlenth},
    {false, "StationNo", Conversion::Integer, &ProdInfo.StationNo, kStationPosition},
    {false, "AutoAllocateMEID", Conversion::Integer, &ProdInfo.AutoAllocateMEID},
    {false, "PrintLabel", Conversion::Integer, &ProdInfo.PrintLabel},
    {false, "Print15DigitMEID", Conversion::Integer, &ProdInfo.Print15DigitMEID},
    {false, "VBATCalEnable", Conversion::Integer, &ProdInfo.VBATCalEnable},
    {false, "VbatADCChannel", Conversion::Integer, &ProdInfo.VbatADCChannel},
    {false, "StandardLowVBATADC", Conversion::Integer, &ProdInfo.StandardLowVBATADC},
    {false, "StandardHighVBATADC", Conversion::Integer, &ProdInfo.StandardHighVBATADC},
    {false, "SetNormalMode", Conversion::Integer, &ProdInfo.SetNormalMode},
    {false, "VersionControl", Conversion::Integer, &ProdInfo.VersionControl},
    {false, "OffCurrentLowlimit", Conversion::Integer, &ProdInfo.OffCurrentLowlimit},
    {false, "OffCurrentHighlimit", Conversion::Integer, &ProdInfo.OffCurrentHighlimit},
    {false, "PowerOnCurrentLowLimit", Conversion::Integer, &ProdInfo.PowerOnCurrentLowLimit},
    {false, "PowerOnCurrentHighLimit", Conversion::Integer, &ProdInfo.PowerOnCurrentHighLimit},
    {false, "PowerOn_Press_Time", Conversion::Integer, &ProdInfo.PowerOn_Press_Time, kWaitSeconds},
    {false, "PowerOn_Delay_Time", Conversion::Integer, &ProdInfo.PowerOn_Delay_Time, kWaitSeconds},
    {false, "VChargerTest", Conversion::Integer, &ProdInfo.VChargerTest},
    {false, "VChargeCurr_Lowlimit", Conversion::Integer, &ProdInfo.VChargeCurr_Lowlimit},
    {false, "VChargeCurr_Highlimit", Conversion::Integer, &ProdInfo.VChargeCurr_Highlimit},
    {false, "RTCTest", Conversion::Integer, &ProdInfo.RTCTest},
    {false, "ConnectServer", Conversion::Integer, &ProdInfo.ConnectServer},
    {false, "Language", Conversion::LanguageKeyword, &ProdInfo.Language},
    {false, "AutoBackupData", Conversion::Integer, &ProdInfo.AutoBackupData},
};

struct Keyword {
    std::string_view text;
    int value;
};

const Keyword kSNTypes[] = {{"DEC", 0}, {"HEX", 1}, {"ASCII", 2}, {"Davrel_SN", 3}};
const Keyword kLanguages[] = {{"ENGLISH", 1}, {"CHINESE", 0}};

// The first keyword that begins the value (with case) sets the field; none leaves it.
template <std::size_t N>
void ApplyKeyword(const Keyword (&keywords)[N], std::string_view value, int& field)
{
    for (const Keyword& keyword : keywords) {
        if (value.starts_with(keyword.text)) {
            field = keyword.value;
            return;
        }
    }
}

// A number key takes its value only when the value begins with a number inside the key's
// range; otherwise the technician is told which key of which file is wrong and the read
// fails, so that no setting silently becomes 0.
bool ApplyNumber(const RequiredKey& key, const std::string& value, const std::string& path)
{
    const std::optional<int> number = LeadingInt(value);
    if (!number) {
        MessagePopup("System Config File",
                     std::string(key.name) + " in " + path + " must be a number; \"" + value + "\" is not one.");
        return false;
    }
    if (*number < key.range.least || *number > key.range.most) {
        MessagePopup("System Config File", std::string(key.name) + " in " + path + " must be " + key.range.meaning +
                                               "; " + value + " is not.");
        return false;
    }
    *key.field = *number;
    return true;
}

bool Apply(const RequiredKey& key, const std::string& value, const std::string& path)
{
    switch (key.conversion) {
    case Conversion::Integer: return ApplyNumber(key, value, path);
    case Conversion::ModelName: CopyField(ProdInfo.ModelName, value); break;
    case Conversion::SNTypeKeyword: ApplyKeyword(kSNTypes, value, *key.field); break;
    case Conversion::LanguageKeyword: ApplyKeyword(kLanguages, value, *key.field); break;
    }
    return true;
}

// An absolute device path with exactly one "%d" and no other conversion ("%%" is a '%'),
// so that formatting a port number into it is safe.
// The handset link takes the pattern; the settings insist on an absolute device path.
bool IsDevicePattern(std::string_view pattern)
{
    return pattern.starts_with('/') && diag::IsPortPatternValid(pattern);
}

void ReadWorkstationKeys(std::string_view text, const std::string& path, const std::string& product)
{
    Workstation = WorkstationSettings{};

    if (const auto pattern = IniTextWholeValue(text, "Common", "DiagPortPattern")) {
        if (IsDevicePattern(*pattern)) {
            Workstation.DiagPortPattern = *pattern;
        } else {
            MessagePopup("Warning", "DiagPortPattern in " + path + " must be an absolute device path holding one %d; " +
                                        Workstation.DiagPortPattern + " is used.");
        }
    }
    if (const auto store = IniTextWholeValue(text, "Common", "MEIDStoreDir")) {
        if (store->starts_with('/')) {
            Workstation.MEIDStoreDir = *store;
        } else {
            MessagePopup("Warning", "MEIDStoreDir in " + path + " must be an absolute folder path; " +
                                        Workstation.MEIDStoreDir + " is used.");
        }
    }
    // An SPC that is not six digits is kept as it is: the cycle refuses to send it and
    // fails its SPC step, so the operator sees the fault where it matters.
    if (const auto spc = IniTextValue(text, product, "SPC")) Workstation.SPC = *spc;
    if (const auto key = IniTextValue(text, "Common", "StartKey")) {
        if (KeyOfName(*key) != 0) {
            Workstation.StartKey = *key;
        } else {
            MessagePopup("Warning", "StartKey in " + path + " must name one key, such as F5 or Ctrl+S; \"" + *key +
                                        "\" does not, and " + Workstation.StartKey + " is used.");
        }
    }
    if (const auto hold = IniTextValue(text, "Common", "VerdictHoldSeconds")) {
        const std::optional<int> seconds = LeadingInt(*hold);
        if (seconds && *seconds >= 0 && *seconds <= 3600) {
            Workstation.VerdictHoldSeconds = *seconds;
        } else {
            MessagePopup("Warning", "VerdictHoldSeconds in " + path + " must be 0 to 3600 seconds; \"" + *hold +
                                        "\" is not, and 0 (the verdict stays until the next start) is used.");
        }
    }
}

} // namespace

int ReadSystemConfigFile()
{
    const std::string product = CurrentProductName;
    SystemConfigFileName = ProductFilePath(product, "_system.ini");
    if (!IsPlainName(product) || !IsRegularFile(SystemConfigFileName)) {
        MessagePopup("System Config File", "Can not find " + SystemConfigFileName + " file.\n");
        return 0;
    }
    std::string text;
    if (!ReadWholeFile(SystemConfigFileName, text)) {
        MessagePopup("System Config File", "Can not read " + SystemConfigFileName + " file.\n");
        return 0;
    }
    if (const std::string damage = SettingsTextDamage(text); !damage.empty()) {
        MessagePopup("System Config File", SystemConfigFileName + " " + damage + "; it is not read.");
        return 0;
    }
    ReadWorkstationKeys(text, SystemConfigFileName, product);
    for (const RequiredKey& key : kRequiredKeys) {
        const std::string section = key.common ? "Common" : product;
        const auto value = IniTextValue(text, section, key.name);
        if (!value) return 0;
        // A technician who copies a line to change it and keeps the old one would see the
        // station go on with the old value.
        if (const int count = IniTextKeyCount(text, section, key.name); count > 1) {
            MessagePopup("System Config File", std::string(key.name) + " is given " + std::to_string(count) +
                                                   " times in section [" + section + "] of " + SystemConfigFileName +
                                                   "; keep one of them.");
            return 0;
        }
        if (!Apply(key, *value, SystemConfigFileName)) return 0;
    }
    fixtureParameters[0].GPIBCardNo = CommonConfig.GPIBCardNo;
    fixtureParameters[0].GPIB_Address = CommonConfig.GPIB_Address;
    return 1;
}

std::optional<std::string> SystemConfigValue(std::string_view section, std::string_view key)
{
    std::string text;
    if (SystemConfigFileName.empty() || !ReadWholeFile(SystemConfigFileName, text)) return std::nullopt;
    return IniTextWholeValue(text, section, key);
}
