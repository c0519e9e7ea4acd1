// Reader of the system settings file; see system_config.h. The required keys are read in
// a fixed order, each into its field, and the first one missing or unusable ends the read.
#include "system_config.h"

#include "file_read.h"
#include "ini_file.h"
#include "language.h"
#include "panel.h"
#include "port_pattern.h"
#include "settings.h"
#include "settings_lines.h"
#include "text_fields.h"

#include <climits>
#include <utility>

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
// The two write modes with the database; another value left Enter ignored or let the
// menu start a scanned cycle without an MEID.
constexpr Range kInputMode{0, 1, "0 (the MEID scanned or typed) or 1 (allocated from the database)"};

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
    {false, "AutoAllocateMEID", Conversion::Integer, &ProdInfo.AutoAllocateMEID, kInputMode},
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

// Why a number key's value cannot be taken: it does not begin with a number, or the
// number lies outside the key's range; empty when it can. Said to the technician, so that
// no setting silently becomes 0.
std::string NumberProblem(const RequiredKey& key, const std::string& value, const std::string& path)
{
    const std::optional<int> number = LeadingInt(value);
    if (!number) return std::string(key.name) + " in " + path + " must be a number; \"" + value + "\" is not one.";
    if (*number < key.range.least || *number > key.range.most) {
        return std::string(key.name) + " in " + path + " must be " + key.range.meaning + "; " + value + " is not.";
    }
    return {};
}

// Why a key of the file cannot be read, and whether the reader tells it in a box of its
// own (a key that is there but unusable) or leaves it to its caller (a key that is not).
struct KeyProblem {
    std::string text; // empty: the key can be read
    bool boxed = false;
};

KeyProblem ProblemOf(const RequiredKey& key, std::string_view text, const std::string& section, const std::string& path)
{
    const auto value = IniTextValue(text, section, key.name);
    const int count = IniTextKeyCount(text, section, key.name);
    if (!value) {
        if (IniTextSectionCount(text, section) == 0) return {"section [" + section + "] is missing from " + path};
        if (count > 0) return {std::string(key.name) + " in section [" + section + "] of " + path + " has no value"};
        return {std::string(key.name) + " is missing from section [" + section + "] of " + path};
    }
    // A technician who copies a line to change it and keeps the old one would see the
    // station go on with the old value.
    if (count > 1) {
        return {std::string(key.name) + " is given " + std::to_string(count) + " times in section [" + section +
                    "] of " + path + "; keep one of them.",
                true};
    }
    if (key.conversion == Conversion::Integer) return {NumberProblem(key, *value, path), true};
    return {};
}

void Apply(const RequiredKey& key, const std::string& value)
{
    switch (key.conversion) {
    case Conversion::Integer: *key.field = *LeadingInt(value); break;
    case Conversion::ModelName: CopyField(ProdInfo.ModelName, value); break;
    case Conversion::SNTypeKeyword: ApplyKeyword(kSNTypes, value, *key.field); break;
    case Conversion::LanguageKeyword: ApplyKeyword(kLanguages, value, *key.field); break;
    }
}

std::string gProblem; // why the last read failed

int Refuse(const std::string& problem)
{
    gProblem = problem;
    return 0;
}

// Why the file at path cannot be read at all: the box its reader shows and the problem
// as the caller names it; nothing when text holds it.
struct FileProblem {
    OperatorBox box;
    std::string problem;
};

std::optional<FileProblem> ReadSettingsText(const std::string& path, const std::string& product, std::string& text)
{
    if (!IsPlainName(product) || !IsRegularFile(path)) {
        return FileProblem{BoxOf<Box::SystemFileMissing>(path), path + " does not exist"};
    }
    if (!ReadWholeFile(path, text))
        return FileProblem{BoxOf<Box::SystemFileUnreadable>(path), path + " can not be read"};
    if (const std::string damage = SettingsTextDamage(text); !damage.empty()) {
        return FileProblem{BoxOf<Box::SystemFileDamaged>(path, damage), path + " " + damage};
    }
    return std::nullopt;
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
            ShowBox<Box::DiagPortPatternInvalid>(path, Workstation.DiagPortPattern);
        }
    }
    if (const auto store = IniTextWholeValue(text, "Common", "MEIDStoreDir")) {
        if (store->starts_with('/')) {
            Workstation.MEIDStoreDir = *store;
        } else {
            ShowBox<Box::MeidStoreDirInvalid>(path, Workstation.MEIDStoreDir);
        }
    }
    // An SPC that is not six digits is kept as it is: the cycle refuses to send it and
    // fails its SPC step, so the operator sees the fault where it matters.
    if (const auto spc = IniTextValue(text, product, "SPC")) Workstation.SPC = *spc;
    if (const auto key = IniTextValue(text, "Common", "StartKey")) {
        if (KeyOfName(*key) != 0) {
            Workstation.StartKey = *key;
        } else {
            ShowBox<Box::StartKeyInvalid>(path, *key, Workstation.StartKey);
        }
    }
    if (const auto hold = IniTextValue(text, "Common", "VerdictHoldSeconds")) {
        const std::optional<int> seconds = LeadingInt(*hold);
        if (seconds && *seconds >= 0 && *seconds <= 3600) {
            Workstation.VerdictHoldSeconds = *seconds;
        } else {
            ShowBox<Box::VerdictHoldInvalid>(path, *hold);
        }
    }
}

} // namespace

int ReadSystemConfigFile()
{
    gProblem.clear();
    const std::string product = CurrentProductName;
    SystemConfigFileName = ProductFilePath(product, "_system.ini");
    std::string text;
    if (const auto unread = ReadSettingsText(SystemConfigFileName, product, text)) {
        ShowBox(unread->box);
        return Refuse(unread->problem);
    }
    ReadWorkstationKeys(text, SystemConfigFileName, product);
    for (const RequiredKey& key : kRequiredKeys) {
        const std::string section = key.common ? "Common" : product;
        const KeyProblem found = ProblemOf(key, text, section, SystemConfigFileName);
        if (!found.text.empty()) {
            if (found.boxed) ShowBox<Box::SystemFileKeyProblem>(found.text);
            return Refuse(found.text);
        }
        Apply(key, *IniTextValue(text, section, key.name));
    }
    fixtureParameters[0].GPIBCardNo = CommonConfig.GPIBCardNo;
    fixtureParameters[0].GPIB_Address = CommonConfig.GPIB_Address;
    return 1;
}

OperatorBox ReadSystemIniFail()
{
    return gProblem.empty() ? BoxOf<Box::ReadSystemIniFail>() : BoxOf<Box::ReadSystemIniFailBecause>(gProblem);
}

std::vector<std::string> SystemConfigProblems(const std::string& product)
{
    const std::string path = ProductFilePath(product, "_system.ini");
    std::string text;
    if (const auto unread = ReadSettingsText(path, product, text)) return {unread->problem};
    std::vector<std::string> problems;
    for (const std::string& section : {std::string("Common"), product}) {
        if (const int count = IniTextSectionCount(text, section); count > 1) {
            problems.push_back("section [" + section + "] is given " + std::to_string(count) + " times in " + path +
                               "; keep one of them.");
        } else if (count == 0) {
            problems.push_back("section [" + section + "] is missing from " + path);
        }
    }
    for (const RequiredKey& key : kRequiredKeys) {
        const std::string section = key.common ? "Common" : product;
        if (IniTextSectionCount(text, section) == 0) continue; // said once for the section
        if (KeyProblem found = ProblemOf(key, text, section, path); !found.text.empty()) {
            problems.push_back(std::move(found.text));
        }
    }
    return problems;
}

std::optional<std::string> SystemConfigValue(std::string_view section, std::string_view key)
{
    std::string text;
    if (SystemConfigFileName.empty() || !ReadWholeFile(SystemConfigFileName, text)) return std::nullopt;
    return IniTextWholeValue(text, section, key);
}
