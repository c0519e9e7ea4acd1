// Helpers for the station's tests: a temporary folder per test (with HOME pointed into
// it, since the station keeps its password key under the home folder), the clock of the
// station's waits for a while, a recorder that takes the station's message boxes, text-file helpers, and a station
// folder laid out like an installed station with the product DEMO (and a local MEID store
// of its own inside it).
#pragma once

#include "delay.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A fresh folder removed with everything in it at the end; HOME points to its "home"
// sub-folder for as long as it lives.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::string& Path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
    // Points HOME at another folder (made when missing) until the end of this one.
    void SetHome(const std::string& home) const;

private:
    std::string path_;
    std::string oldHome_;
    bool hadHome_ = false;
    std::optional<std::string> oldConfigHome_;
};

// The station's waits keep the given clock while it lives (delay.h), then the one before.
class WaitClockScope {
public:
    explicit WaitClockScope(WaitClock clock) : before_(CurrentWaitClock()) { SetWaitClock(clock); }
    WaitClockScope(const WaitClockScope&) = delete;
    WaitClockScope& operator=(const WaitClockScope&) = delete;
    ~WaitClockScope() { SetWaitClock(before_); }

private:
    WaitClock before_;
};

struct Message {
    std::string title;
    std::string text;
    bool operator==(const Message&) const = default;
};

// Takes every message box while it lives; each box returns at once.
class MessageRecorder {
public:
    MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
    ~MessageRecorder();

    const std::vector<Message>& Messages() const { return messages_; }
    // Runs check when each box arrives, to look at the station as the operator sees it then.
    void OnMessage(std::function<void(const Message&)> check) { check_ = std::move(check); }

private:
    std::vector<Message> messages_;
    std::function<void(const Message&)> check_;
};

// The operator's choice of the item labelled label in a list control (a commit event).
void ChooseListItem(int panel, int control, const std::string& label);

// Writes text to path, making the folders on the way.
void WriteTextFile(const std::string& path, std::string_view text);
// The whole file; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);
bool FileExists(const std::string& path);

// The Designer files of the main panel and the configuration panel in the source tree.
std::string MainPanelSource();
std::string ConfigPanelSource();

// A station folder: MEID.ui and ConfigPanel.ui, cfg.cfg naming the product, and the product's folder with its
// system settings file and product configuration file, all valid for a stand-alone
// station in English with MEIDlenth 14. Change keys and call WriteSystemFile again.
class StationFolder {
public:
    explicit StationFolder(const std::string& dir, const std::string& product = "DEMO");

    const std::string& Dir() const { return dir_; }
    const std::string& Product() const { return product_; }
    std::string SystemFile() const;
    std::string ProductFile() const;
    std::string StationFile() const { return dir_ + "/cfg.cfg"; }

    // Sets a key of the product's section (added at the end when new) or of "Common".
    void Set(const std::string& key, const std::string& value);
    void SetCommon(const std::string& key, const std::string& value);
    void Remove(const std::string& key);
    // Sets a key of a further section of the system settings file (such as "VISA").
    void SetInSection(const std::string& section, const std::string& key, const std::string& value);
    void WriteSystemFile() const;
    // Sets the value of a line of the product configuration file ("ComPort", ...) and
    // writes the file anew.
    void SetProductLine(const std::string& key, const std::string& value);

private:
    using Keys = std::vector<std::pair<std::string, std::string>>;
    static void SetIn(Keys& keys, const std::string& key, const std::string& value);
    void WriteProductFile() const;

    std::string dir_;
    std::string product_;
    Keys common_;
    Keys product_keys_;
    std::vector<std::pair<std::string, Keys>> sections_;
    Keys product_lines_;
};
