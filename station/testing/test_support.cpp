// Test helpers; see test_support.h.
#include "test_support.h"

#include "message_box.h"
#include "panel_widgets.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Gives a test surroundings of its own: a temporary home, message boxes that are recorded, and a
// station folder with valid settings. TempFolder and MessageRecorder change state of the whole
// process, the environment and the message handler, and undo it in their destructors, so their
// lifetimes must enclose the code under test. StationFolder keeps its settings as ordered lists in
// memory and generates its text files from them through WriteTextFile.
TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "meid-test-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so pattern holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
    path_ = pattern;
    // Copied before SetHome changes the variable, since the pointer from getenv may not outlive
    // that. hadHome_ tells an unset HOME from an empty one.
    if (const char* home = std::getenv("HOME")) {
        hadHome_ = true;
        oldHome_ = home;
    }
    SetHome(path_ + "/home");
    // The user's own configuration folder stays out of every test.
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) oldConfigHome_ = config;
    ::unsetenv("XDG_CONFIG_HOME");
}

TempFolder::~TempFolder()
{
    if (hadHome_) {
        ::setenv("HOME", oldHome_.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
    // Without an old value nothing is needed, as the constructor left the variable unset.
    if (oldConfigHome_) ::setenv("XDG_CONFIG_HOME", oldConfigHome_->c_str(), 1);
    std::error_code error;
    // A test may have taken rights away from the folder, and without them its entries could not be
    // removed. Only the top folder gets them back. The error_code overloads keep a failed clean-up
    // from throwing out of the destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path_, error);
}

// Const because it changes the environment and no member: the destructor still restores the HOME
// found at construction, however often this is called.
void TempFolder::SetHome(const std::string& home) const
{
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
}

MessageRecorder::MessageRecorder()
{
    // The handler holds a pointer to this recorder, so the destructor must replace it before the
    // members go.
    SetMessageHandler([this](const std::string& title, const std::string& text) {
        messages_.push_back({title, text});
        // Runs after the message is stored, so the check already finds it in Messages().
        if (check_) check_(messages_.back());
    });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageHandler({});
}

void ChooseListItem(int panel, int control, const std::string& label)
{
    auto* list = qobject_cast<QComboBox*>(CtrlWidget(panel, control));
    // A missing control, or one that is not a combo box, ends as -1 just like an unknown label,
    // and so as a test failure. The label must match the whole text, case included.
    const int index = list == nullptr ? -1 : list->findText(QString::fromStdString(label));
    if (index < 0) {
        ADD_FAILURE() << "no list item " << label << " in control " << control;
        return;
    }
    list->setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted here
    // for the slots that wait for the operator.
    emit list->activated(index);
}

void WriteTextFile(const std::string& path, std::string_view text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

// An empty file and an unreadable one give the same result; FileExists tells a missing file apart.
std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    // With error_code a path that cannot be examined counts as missing instead of throwing. A
    // folder counts as existing too.
    return fs::exists(path, error);
}

std::string MainPanelSource()
{
    return MEID_UI_SOURCE;
}

std::string ConfigPanelSource()
{
    return CONFIG_UI_SOURCE;
}

StationFolder::StationFolder(const std::string& dir, const std::string& product) : dir_(dir), product_(product)
{
    // A store of its own, never the workstation's.
    common_ = {{"GPIB_control", "0"}, {"MEIDStoreDir", dir + "/MEIDStore"}};
    product_keys_ = {
        {"ModelName", "DEMO-1"},
        {"SNType", "HEX"},
        {"MEIDlenth", "14"},
        {"StationNo", "3"},
        {"AutoAllocateMEID", "0"},
        {"PrintLabel", "0"},
        {"Print15DigitMEID", "0"},
        {"VBATCalEnable", "0"},
        {"VbatADCChannel", "0"},
        {"StandardLowVBATADC", "0"},
        {"StandardHighVBATADC", "0"},
        {"SetNormalMode", "0"},
        {"VersionControl", "0"},
        {"OffCurrentLowlimit", "0"},
        {"OffCurrentHighlimit", "200"},
        {"PowerOnCurrentLowLimit", "20"},
        {"PowerOnCurrentHighLimit", "300"},
        {"PowerOn_Press_Time", "3"},
        {"PowerOn_Delay_Time", "2"},
        {"VChargerTest", "0"},
        {"VChargeCurr_Lowlimit", "100"},
        {"VChargeCurr_Highlimit", "900"},
        {"RTCTest", "0"},
        {"ConnectServer", "0"},
        {"Language", "ENGLISH"},
        {"AutoBackupData", "0"},
    };
    // The folder must be there before copy_file, which does not make it. overwrite_existing lets a
    // folder be laid out a second time.
    fs::create_directories(dir_);
    fs::copy_file(MainPanelSource(), dir_ + "/MEID.ui", fs::copy_options::overwrite_existing);
    fs::copy_file(ConfigPanelSource(), dir_ + "/ConfigPanel.ui", fs::copy_options::overwrite_existing);
    WriteTextFile(StationFile(), "CurrentProductName=" + product_ + "\n");
    product_lines_ = {{"ComPort", "4"},      {"SNLength", "16"}, {"SoftwareVersion", "DEMO_SW_1.0"},
                      {"LineNo", "L01"},     {"MFGID", "DEMO"},  {"GPIBCardNo", "0"},
                      {"GPIB_Address", "5"}, {"SNPrefix", "DM"}, {"ServerName", "localhost"},
                      {"UserID", "station"}, {"Password", ""}};
    WriteProductFile();
    WriteSystemFile();
}

std::string StationFolder::SystemFile() const
{
    return dir_ + "/config/" + product_ + "/" + product_ + "_system.ini";
}

std::string StationFolder::ProductFile() const
{
    return dir_ + "/config/" + product_ + "/" + product_ + "_config.txt";
}

// A known key keeps its place and gets the new value; a new one goes to the end. Setting "RTCTest"
// to "1" thus changes its line where it stands, without a second one.
void StationFolder::SetIn(Keys& keys, const std::string& key, const std::string& value)
{
    for (auto& [name, old] : keys) {
        if (name == key) {
            old = value;
            return;
        }
    }
    keys.emplace_back(key, value);
}

// Changes the list in memory only; the file follows with the next WriteSystemFile.
void StationFolder::Set(const std::string& key, const std::string& value)
{
    SetIn(product_keys_, key, value);
}

void StationFolder::SetCommon(const std::string& key, const std::string& value)
{
    SetIn(common_, key, value);
}

// Takes the key from the product's section and from "Common", but not from further sections or the
// product configuration file.
void StationFolder::Remove(const std::string& key)
{
    std::erase_if(product_keys_, [&key](const auto& entry) { return entry.first == key; });
    std::erase_if(common_, [&key](const auto& entry) { return entry.first == key; });
}

void StationFolder::SetInSection(const std::string& section, const std::string& key, const std::string& value)
{
    for (auto& [name, keys] : sections_) {
        if (name == section) {
            SetIn(keys, key, value);
            return;
        }
    }
    // First key of a new section; sections are written in the order in which they were first
    // named.
    sections_.push_back({section, {{key, value}}});
}

// Writes "Common", the product's section, then the further ones, replacing the whole file, so
// anything a test or the station wrote into it is lost.
void StationFolder::WriteSystemFile() const
{
    std::string text = "[Common]\n";
    for (const auto& [key, value] : common_) text += key + "=" + value + "\n";
    text += "\n[" + product_ + "]\n";
    for (const auto& [key, value] : product_keys_) text += key + "=" + value + "\n";
    for (const auto& [section, keys] : sections_) {
        text += "\n[" + section + "]\n";
        for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
    }
    WriteTextFile(SystemFile(), text);
}

void StationFolder::SetProductLine(const std::string& key, const std::string& value)
{
    SetIn(product_lines_, key, value);
    // Unlike Set, this reaches the disk at once.
    WriteProductFile();
}

// Plain key=value lines with no section header, unlike the system settings file.
void StationFolder::WriteProductFile() const
{
    std::string text;
    for (const auto& [key, value] : product_lines_) text += key + "=" + value + "\n";
    WriteTextFile(ProductFile(), text);
}
