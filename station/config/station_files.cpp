// Readers and writers of the station file and the product configuration file; see
// station_files.h. The protected Password value of a file that this workstation cannot
// open is kept as read and written back unchanged, so that saving the panel never loses it.
#include "station_files.h"

#include "durable_file.h"
#include "file_read.h"
#include "ini_file.h"
#include "language.h"
#include "password_protection.h"
#include "product_name.h"
#include "settings.h"
#include "settings_lines.h"
#include "text_fields.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace {
// The Password value last read when it could not be opened here; empty otherwise.
std::string gSealedPasswordKept;

// Name: a text naming the database, which must be taken whole, as a cut one names another.
enum class LineValue { Number, Text, Name, Password };

struct ProductLine {
    const char* key;
    LineValue kind;
    int* number;
    char* text;
    std::size_t width;
};

const ProductLine kProductLines[] = {
    {"ComPort", LineValue::Number, &config.ComPort, nullptr, 0},
    {"SNLength", LineValue::Number, &ProdInfo.SNLength, nullptr, 0},
    {"SoftwareVersion", LineValue::Text, nullptr, ProdInfo.SoftwareVersion, sizeof ProdInfo.SoftwareVersion},
    {"LineNo", LineValue::Text, nullptr, CommonConfig.LineNo, sizeof CommonConfig.LineNo},
    {"MFGID", LineValue::Text, nullptr, CommonConfig.MFGID, sizeof CommonConfig.MFGID},
    {"GPIBCardNo", LineValue::Number, &CommonConfig.GPIBCardNo, nullptr, 0},
    {"GPIB_Address", LineValue::Number, &CommonConfig.GPIB_Address, nullptr, 0},
    {"SNPrefix", LineValue::Text, nullptr, ProdInfo.SNPrefix, sizeof ProdInfo.SNPrefix},
    {"ServerName", LineValue::Name, nullptr, ProdInfo.ServerName, sizeof ProdInfo.ServerName},
    {"UserID", LineValue::Text, nullptr, UserID, sizeof UserID},
    {"Password", LineValue::Password, nullptr, password, sizeof password},
};

// False after a "Warning" naming the field when the password is longer than the field
// keeps: a cut one would fail every login as a wrong password, or log in as another.
bool FitsPasswordField(std::string_view clear, const std::string& where)
{
    if (clear.size() < sizeof password) return true;
    ShowBox<Box::PasswordTooLong>(where, std::to_string(sizeof password - 1));
    return false;
}

bool ReadPassword(std::string_view word, const std::string& path)
{
    std::string clear;
    std::string problem;
    if (RevealPassword(word, clear, &problem) == StoredPassword::Unreadable) {
        gSealedPasswordKept.assign(word);
        CopyField(password, "");
        ShowBox<Box::PasswordUnreadable>(path, problem);
        return true;
    }
    const bool fits = FitsPasswordField(clear, "in " + path + " ");
    if (fits) {
        gSealedPasswordKept.clear();
        CopyField(password, clear);
    }
    WipeText(clear);
    return fits;
}

// False after a "Warning" naming the key and the file when a number line holds no number,
// or a name is longer than its field.
bool ReadProductLine(const ProductLine& line, std::string_view text, const std::string& path)
{
    const std::optional<std::string_view> found = KeyLineValue(text, line.key);
    if (!found) return true;
    const std::string_view value = *found;
    if (line.kind == LineValue::Number) {
        const std::optional<int> number = LeadingInt(value);
        if (!number) {
            ShowBox<Box::KeyNotANumber>(line.key, path, value);
            return false;
        }
        *line.number = *number;
        return true;
    }
    const std::string_view word = FirstWord(value);
    if (word.empty()) return true;
    if (line.kind == LineValue::Name && word.size() >= line.width) {
        ShowBox<Box::NameTooLong>(line.key, path, std::to_string(line.width - 1), word);
        return false;
    }
    if (line.kind == LineValue::Password) {
        return ReadPassword(word, path);
    } else {
        CopyField(line.text, line.width, word);
    }
    return true;
}

// Makes line the first line of the file at path, keeping the rest; a file without lines
// gets it as its only line.
bool ReplaceFirstLine(const std::string& path, const std::string& line)
{
    std::string text;
    if (!ReadWholeFile(path, text)) return false;
    std::size_t end = text.find('\n');
    if (end == std::string::npos) end = text.size();
    if (end > 0 && text[end - 1] == '\r') --end;
    const std::string rest = end < text.size() ? text.substr(end) : "\n";
    return ReplaceWhole(path, line + rest) == 0;
}

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Tells the operator that the station works on another product than cfg.cfg asked for.
void TellFallback(std::string_view asked)
{
    if (asked.empty()) ShowBox<Box::NoProductNamed>(CurrentProductName);
    else ShowBox<Box::ProductNotUsable>(asked, ProjectDir, CurrentProductName);
}

std::string StationLine()
{
    return std::string("CurrentProductName=") + CurrentProductName;
}

void WriteProductFile(const std::string& path)
{
    std::string problem;
    const std::optional<std::string> sealed =
        gSealedPasswordKept.empty() ? ProtectPassword(password, &problem) : gSealedPasswordKept;
    if (!sealed) {
        ShowBox<Box::PasswordNotProtected>(problem);
        return;
    }
    std::string content;
    for (const ProductLine& line : kProductLines) {
        content += line.key;
        content += '=';
        switch (line.kind) {
        case LineValue::Number: content += std::to_string(*line.number); break;
        case LineValue::Text:
        case LineValue::Name: content += line.text; break;
        case LineValue::Password: content += *sealed; break;
        }
        content += '\n';
    }
    if (ReplaceWhole(path, content) != 0) ShowBox<Box::ConfigFileNotMade>();
}
} // namespace

void CFG_FileRead()
{
    const std::string path = StationFilePath();
    std::string text;
    if (!IsRegularFile(path)) {
        ShowBox<Box::StationFileMissing>();
        return;
    }
    if (!ReadWholeFile(path, text)) {
        ShowBox<Box::StationFileUnreadable>();
        return;
    }
    if (const std::string damage = SettingsTextDamage(text); !damage.empty()) {
        ShowBox<Box::StationFileDamaged>(damage);
        return;
    }
    const std::vector<std::string_view> lines = SettingsFileLines(text, 1);
    std::string_view asked; // the whole value, to show what was asked for
    if (const auto value = lines.empty() ? std::nullopt : KeyLineValue(lines[0], "CurrentProductName")) {
        asked = Trimmed(*value);
        const std::string_view word = FirstWord(asked);
        if (!word.empty()) CopyField(CurrentProductName, word);
        // A product whose name breaks the rule is named, not replaced by another: the
        // station must not run another product's settings under it.
        if (const std::string problem = ProductNameProblem(word); !word.empty() && !problem.empty()) {
            ShowBox<Box::StationFileBadProduct>(word, problem, ProjectDir, word);
            return;
        }
    }
    for (std::size_t i = 0; i < ProductTotal; ++i) {
        if (std::strcmp(ProductNameList[i], CurrentProductName) == 0) return;
    }
    // Without any product the first entry is empty, and so is the name the file keeps.
    CopyField(CurrentProductName, ProductNameList[0]);
    TellFallback(asked);
    if (!ReplaceFirstLine(path, StationLine())) ShowBox<Box::StationFileNotMade>();
}

void CFG_FileWrite()
{
    const std::string path = StationFilePath();
    if (!IsRegularFile(path)) {
        ShowBox<Box::StationFileMissing>();
        return;
    }
    if (!ReplaceFirstLine(path, StationLine())) ShowBox<Box::StationFileNotMade>();
}

bool ConfigFileRead()
{
    const std::string product = CurrentProductName;
    const std::string path = ProductFilePath(product, "_config.txt");
    std::string text;
    if (!IsPlainName(product) || !IsRegularFile(path) || !ReadWholeFile(path, text)) {
        ShowBox<Box::ConfigFileMissing>();
        return true;
    }
    if (const std::string damage = SettingsTextDamage(text); !damage.empty()) {
        ShowBox<Box::ConfigFileDamaged>(path, damage);
        return false;
    }
    const std::vector<std::string_view> lines = SettingsFileLines(text, std::size(kProductLines));
    bool numbers = true;
    for (std::size_t i = 0; i < lines.size(); ++i)
        numbers = ReadProductLine(kProductLines[i], lines[i], path) && numbers;
    return numbers;
}

void SealClearPassword()
{
    const std::string product = CurrentProductName;
    const std::string path = ProductFilePath(product, "_config.txt");
    std::string text;
    if (!IsPlainName(product) || !IsRegularFile(path) || !ReadWholeFile(path, text) ||
        !SettingsTextDamage(text).empty())
        return;
    const std::vector<std::string_view> lines = SettingsFileLines(text, std::size(kProductLines));
    if (lines.size() < std::size(kProductLines)) return;
    const std::string_view line = lines.back();
    constexpr std::string_view kKey = "Password=";
    if (!KeyLineValue(line, "Password")) return;
    const std::string_view word = FirstWord(line.substr(kKey.size()));
    if (word.empty() || word.starts_with(kPasswordPrefix)) return;

    std::string problem;
    const std::optional<std::string> sealed = ProtectPassword(word, &problem);
    if (!sealed) {
        ShowBox<Box::PasswordInClear>(path, problem);
        return;
    }
    // The line lies inside text; everything before and after it is kept as it is.
    const std::size_t begin = static_cast<std::size_t>(line.data() - text.data());
    std::size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string::npos) end = text.size();
    if (ReplaceWhole(path, text.substr(0, begin) + std::string(kKey) + *sealed + text.substr(end)) != 0) {
        ShowBox<Box::PasswordInClearNotRewritten>(path);
    }
    WipeText(text); // it held the password in the clear
}

bool PasswordFits(std::string_view typed)
{
    return FitsPasswordField(FirstLine(typed), "typed into the configuration panel ");
}

int ConfigFileWrite(const ConfigPanelValues& values)
{
    if (!PasswordFits(values.Password)) return 0;
    char product[sizeof CurrentProductName];
    CopyField(product, FirstLine(values.ProductName));
    if (!IsPlainName(product)) {
        ShowBox<Box::ProductNameNotFolder>(product);
        return 0;
    }
    config.ComPort = values.ComPort;
    ProdInfo.SNLength = values.SNLength;
    CopyField(ProdInfo.SoftwareVersion, FirstLine(values.SoftwareVersion));
    CopyField(CurrentProductName, product);
    CopyField(CommonConfig.LineNo, FirstLine(values.LineNo));
    CopyField(CommonConfig.MFGID, FirstLine(values.MFGID));
    CommonConfig.GPIBCardNo = values.GPIBCardNo;
    CommonConfig.GPIB_Address = values.GPIB_Address;
    CopyField(ProdInfo.SNPrefix, FirstLine(values.SNPrefix));
    CopyField(ProdInfo.ServerName, FirstLine(values.ServerName));
    ProdInfo.AutoAllocateMEID = values.AutoAllocateMEID;
    CopyField(ProdInfo.ProjectName, CurrentProductName);
    if (!values.Password.empty()) {
        CopyField(password, FirstLine(values.Password));
        gSealedPasswordKept.clear();
    }

    WriteProductFile(ProductFilePath(product, "_config.txt"));
    return IniWriteString(ProductFilePath(product, "_system.ini"), product, "AutoAllocateMEID",
                          std::to_string(ProdInfo.AutoAllocateMEID));
}
