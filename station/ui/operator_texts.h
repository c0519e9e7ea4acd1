// The texts of the station's message boxes: one table of every box with its title and
// text in English and Chinese, shown wherever the station tells the operator something
// in a box. A box the station words in one language only reads the same in both.
//
// A text carries values as "%s", each taking the next value in order. A value is put in
// as it stands and never read as a format; nothing else of a text is special (the "%d"
// of the DiagPortPattern box is shown as written). The number of values of every call is
// checked against the table when it is compiled.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

enum class Box {
    // Start-up and the settings files.
    ReadSystemIniFail,
    ReadSystemIniFailBecause,
    ReadConfigFileFail,
    ConnectServerError,
    CreateTableFail,
    NewEmptyDatabase,
    MeidLengthInvalid,
    ChangeButtplug,
    ResultFolderNotMade,
    ResultPathsTooLong,
    StationFolderInUse,
    SystemFileMissing,
    SystemFileUnreadable,
    SystemFileDamaged,
    SystemFileKeyProblem,
    DiagPortPatternInvalid,
    MeidStoreDirInvalid,
    StartKeyInvalid,
    VerdictHoldInvalid,
    StationFileMissing,
    StationFileUnreadable,
    StationFileDamaged,
    StationFileNotMade,
    StationFileBadProduct,
    NoProductNamed,
    ProductNotUsable,
    ConfigFileMissing,
    ConfigFileDamaged,
    ConfigFileNotMade,
    KeyNotANumber,
    NameTooLong,
    PasswordTooLong,
    PasswordUnreadable,
    PasswordNotProtected,
    PasswordInClear,
    PasswordInClearNotRewritten,
    ProductNameNotFolder,
    // The configuration panel.
    SettingsDuringCycle,
    ConfigPanelNotLoaded,
    // The cycle and its records.
    NotConnectedToServer,
    NoDatabase,
    MeidStoreProblem,
    MeidStoreUnusable,
    CounterFileUnreadable,
    CounterFileNotMade,
    ResultFileNotMade,
    ResultFileDiskFull,
    ResultFileNotWritten,
    CycleFileNotWritten,
    // Labels.
    LabelTemplateError,
    LabelPrintFileError,
    LabelPrinterError,
    NoLabelToPrint,
    // The supply.
    SupplyUnknown,
    SupplyOpenFail,
    SupplyCloseFail,
    SupplyUnreachable,
    SupplyUnrecognised,
    DvmChannelOutOfRange,
};

struct BoxWords {
    const char* title;
    const char* text;
};

struct OperatorText {
    Box box;
    BoxWords english;
    BoxWords chinese;
};

// A box the station words in one language, shown so in both.
constexpr OperatorText OneLanguage(Box box, const char* title, const char* text)
{
    return {box, {title, text}, {title, text}};
}

// Every box, in the order of Box.
inline constexpr OperatorText kOperatorTexts[] = {
    OneLanguage(Box::ReadSystemIniFail, "Note", "Read system.ini fail"),
    OneLanguage(Box::ReadSystemIniFailBecause, "Note", "Read system.ini fail\n%s"),
    OneLanguage(Box::ReadConfigFileFail, "Note", "Read config file fail"),
    OneLanguage(Box::ConnectServerError, "Warn", "Connect SQL server error!"),
    OneLanguage(Box::CreateTableFail, "Note", "Create table fail !"),
    OneLanguage(Box::NewEmptyDatabase, "Warning", "new empty database %s: its pool is empty"),
    {Box::MeidLengthInvalid, {"Warn", "Pls checkthe setting of MEID length !"}, {"Warn", "MEID长度设置不正确!"}},
    OneLanguage(Box::ChangeButtplug, "Warning", "Please Call The Technician And Change The Buttplug!"),
    OneLanguage(Box::ResultFolderNotMade, "Warning", "Can not create the folder %s for the result files!"),
    // The folder and the longest path the station makes.
    OneLanguage(Box::ResultPathsTooLong, "Warning",
                "The result files in the folder %s would have paths of more than %s characters, which the station can "
                "not create; move the station folder to a shorter path."),
    OneLanguage(Box::StationFolderInUse, "Warning",
                "Another copy of the station program is already running on the station folder %s; this copy ends."),
    OneLanguage(Box::SystemFileMissing, "System Config File", "Can not find %s file.\n"),
    OneLanguage(Box::SystemFileUnreadable, "System Config File", "Can not read %s file.\n"),
    // The path and what is wrong with its text.
    OneLanguage(Box::SystemFileDamaged, "System Config File", "%s %s; it is not read."),
    // Why a key of the file can not be used, naming the key and the file.
    OneLanguage(Box::SystemFileKeyProblem, "System Config File", "%s"),
    OneLanguage(Box::DiagPortPatternInvalid, "Warning",
                "DiagPortPattern in %s must be an absolute device path holding one %d; %s is used."),
    OneLanguage(Box::MeidStoreDirInvalid, "Warning", "MEIDStoreDir in %s must be an absolute folder path; %s is used."),
    OneLanguage(Box::StartKeyInvalid, "Warning",
                "StartKey in %s must name one key, such as F5 or Ctrl+S; \"%s\" does not, and %s is used."),
    OneLanguage(Box::VerdictHoldInvalid, "Warning",
                "VerdictHoldSeconds in %s must be 0 to 3600 seconds; \"%s\" is not, and 0 (the verdict stays until the "
                "next start) is used."),
    OneLanguage(Box::StationFileMissing, "Waining", "The config file cfg.cfg does not exist!"),
    OneLanguage(Box::StationFileUnreadable, "Waining", "The config file cfg.cfg can not be read!"),
    OneLanguage(Box::StationFileDamaged, "Waining", "The config file cfg.cfg %s; it is not read!"),
    OneLanguage(Box::StationFileNotMade, "Warning", "The config file cfg.cfg can not create!"),
    // The name, why it breaks the rule, the station folder and the name again.
    OneLanguage(
        Box::StationFileBadProduct, "Warning",
        "cfg.cfg names the product \"%s\", whose name %s; a product name is 1 to 31 printable characters without "
        "blanks, '[', ']', '/' or '\\'. Rename the folder %s/config/%s and its files, and the name in cfg.cfg."),
    OneLanguage(Box::NoProductNamed, "Warning", "cfg.cfg names no product; the product \"%s\" is used instead."),
    // The product asked for, the station folder and the product used.
    OneLanguage(
        Box::ProductNotUsable, "Warning",
        "cfg.cfg asks for the product \"%s\", which is not one of the product folders the station can use (one of the "
        "first 32 folders of %s/config, with a name without blanks); the product \"%s\" is used instead."),
    OneLanguage(Box::ConfigFileMissing, "Waining", "The config file does not exist!"),
    OneLanguage(Box::ConfigFileDamaged, "Warning", "%s %s; it is not read."),
    OneLanguage(Box::ConfigFileNotMade, "Warning", "The config file can not create!"),
    // The key, the file and the value.
    OneLanguage(Box::KeyNotANumber, "Warning", "%s in %s must be a number; \"%s\" is not one."),
    // The key, the file, the characters the field holds and the name.
    OneLanguage(Box::NameTooLong, "Warning", "%s in %s is longer than the %s characters it can hold: \"%s\"."),
    // Where the password was found ("in <file> " or "typed into the configuration panel ")
    // and the characters the field keeps; never the password.
    OneLanguage(Box::PasswordTooLong, "Warning",
                "The Password %sis longer than the %s characters the station keeps; it is not cut. Give the database "
                "login a shorter password."),
    OneLanguage(Box::PasswordUnreadable, "Warning",
                "The Password line of %s can not be read here: %s; write the password into it again."),
    OneLanguage(Box::PasswordNotProtected, "Warning",
                "The password can not be protected (%s), so the config file is not written!"),
    OneLanguage(Box::PasswordInClear, "Warning", "The password in %s stays in the clear: %s."),
    OneLanguage(Box::PasswordInClearNotRewritten, "Warning",
                "The password in %s stays in the clear: the file can not be rewritten."),
    OneLanguage(Box::ProductNameNotFolder, "Warning", "The product name \"%s\" can not name a product folder!"),
    {Box::SettingsDuringCycle,
     {"Note", "A test is running; change the settings when it has ended."},
     {"Note", "测试进行中，请在测试结束后修改配置!"}},
    OneLanguage(Box::ConfigPanelNotLoaded, "Warning", "The configuration panel %s can not be loaded!"),
    OneLanguage(Box::NotConnectedToServer, "Warn", "Not Connect to SQL server !"),
    {Box::NoDatabase, {"Note", "Can not connect to Database"}, {"提示", "没有连接数据库"}},
    // Why the local MEID store can not guard the MEIDs, naming its folder (as the next box
    // words it).
    OneLanguage(Box::MeidStoreProblem, "Warning", "%s"),
    // The store's folder, the path that failed and the system's reason.
    {Box::MeidStoreUnusable,
     {"Warning", "The local MEID store %s can not be used: %s (%s)"},
     {"Warning", "本地MEID库 %s 无法使用: %s (%s)"}},
    OneLanguage(Box::CounterFileUnreadable, "Waining", "The PASS/FAIL file %s can not be read!"),
    OneLanguage(Box::CounterFileNotMade, "Waining", "Create the PASS/FAIL file is error!"),
    OneLanguage(Box::ResultFileNotMade, "Waining", "The file can not create!"),
    OneLanguage(Box::ResultFileDiskFull, "Waining", "The result file %s is not written: disk full, record lost!"),
    // The file and the system's reason.
    OneLanguage(Box::ResultFileNotWritten, "Waining", "The result file %s is not written: %s, record lost!"),
    OneLanguage(Box::CycleFileNotWritten, "Waining", "The cycle file %s is not written: %s, cycle record lost!"),
    // The label's three boxes are in English whatever the language; the first two name the
    // template.
    OneLanguage(Box::LabelTemplateError, "Error!!!", "Open Print File Error(%s) ,\nPlease Call Test Engineer!!!"),
    OneLanguage(Box::LabelPrintFileError, "Error!!!", "Open Print Set (%s) File Error,\nPlease Call Test Engineer!!!"),
    OneLanguage(Box::LabelPrinterError, "Error!!!", "Print  File Error,\nPlease Call Test Engineer!!!"),
    {Box::NoLabelToPrint,
     {"Note", "No handset has passed since the start: there is no label to print"},
     {"提示", "启动以来还没有通过的手机，没有可打印的条码"}},
    OneLanguage(Box::SupplyUnknown, "NOTE", "Unkown powersupply"),
    OneLanguage(Box::SupplyOpenFail, "Error", "Open Power Supply Fail!"),
    OneLanguage(Box::SupplyCloseFail, "Error", "Close Power Supply Fail!"),
    // The VISA status of the failure.
    {Box::SupplyUnreachable,
     {"Error", "The power supply cannot be reached (%s). It is opened again at the next cycle."},
     {"Error", "无法连接电源（%s），下次测试时重新打开。"}},
    // The identity the supply answered and the driver used.
    {Box::SupplyUnrecognised,
     {"Warning", "The power supply's identity \"%s\" names none of the supported models. It is driven as %s."},
     {"Warning", "电源标识“%s”不是所支持的型号，按 %s 驱动。"}},
    OneLanguage(Box::DvmChannelOutOfRange, "PowerSupply DVM Operation Error",
                "The Channel is out of range when use DVM!"),
};

// The number of values a text takes: its "%s".
constexpr std::size_t ValueCount(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t at = text.find("%s"); at != std::string_view::npos; at = text.find("%s", at + 2)) ++count;
    return count;
}

constexpr bool TableIsWhole()
{
    for (std::size_t i = 0; i < std::size(kOperatorTexts); ++i) {
        const OperatorText& text = kOperatorTexts[i];
        if (static_cast<std::size_t>(text.box) != i) return false;
        for (const char* part : {text.english.title, text.english.text, text.chinese.title, text.chinese.text}) {
            if (part == nullptr || *part == '\0') return false;
        }
        if (ValueCount(text.english.text) != ValueCount(text.chinese.text)) return false;
    }
    return true;
}

static_assert(std::size(kOperatorTexts) == static_cast<std::size_t>(Box::DvmChannelOutOfRange) + 1,
              "a text for every box");
static_assert(TableIsWhole(), "every box in its place, with both languages taking the same values");

// A box as it is shown.
struct OperatorBox {
    std::string title;
    std::string text;
};

// The text with each "%s" replaced by the next value; see the head of this file.
std::string FillText(std::string_view text, std::initializer_list<std::string_view> values);

// The box in English or Chinese with its values filled in.
template <Box box, typename... Values>
OperatorBox BoxIn(bool english, const Values&... values)
{
    static_assert((std::is_convertible_v<const Values&, std::string_view> && ...), "a box's values are texts");
    constexpr const OperatorText& entry = kOperatorTexts[static_cast<std::size_t>(box)];
    static_assert(ValueCount(entry.english.text) == sizeof...(Values), "one value for every %s of the box");
    const BoxWords& words = english ? entry.english : entry.chinese;
    return {words.title, FillText(words.text, {std::string_view(values)...})};
}

// Shows the box (see message_box.h).
void ShowBox(const OperatorBox& box);

// Whether a box shown with this title and text is the box of the table, in either
// language, whatever its values.
bool IsBox(Box box, std::string_view title, std::string_view text);
