// Reads a station folder and its store as they lie on disk; see station_audit.h.
#include "station_audit.h"

#include "test_support.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHead = "[HEAD]\r\n";
constexpr std::string_view kEnd = "\r\n[End]\r\n";

// Counts the records of one result file; false when it holds anything else.
bool CountRecords(const std::string& text, StationAudit& audit)
{
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, kHead.size(), kHead) != 0) return false;
        const std::size_t end = text.find(kEnd, at);
        if (end == std::string::npos) return false;
        const std::string_view record = std::string_view(text).substr(at, end - at);
        if (record.find("\r\nResult             =PASS\r\n[Begin]\r\n") != std::string_view::npos) ++audit.passRecords;
        else if (record.find("\r\nResult             =FAIL\r\n[Begin]\r\n") != std::string_view::npos)
            ++audit.failRecords;
        else return false;
        at = end + kEnd.size();
    }
    return true;
}

// Counts the whole lines of a day file of cycle records by the cycle's verdict. A line a
// crash left torn (then ended by the next cycle's line feed) is no JSON object and no record.
void CountCycleLines(const std::string& text, StationAudit& audit)
{
    std::size_t at = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; at = end + 1, end = text.find('\n', at)) {
        const QJsonDocument line = QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(at, end - at)));
        if (!line.isObject() || !line.object().contains("end")) continue;
        const QString outcome = line.object().value("outcome").toString();
        if (outcome == "PASS") ++audit.passCycleLines;
        else if (outcome == "FAIL") ++audit.failCycleLines;
    }
}

std::optional<int> Counter(const fs::path& file)
{
    if (!fs::exists(file)) return std::nullopt;
    try {
        return std::stoi(ReadTextFile(file.string()));
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

StationAudit AuditStation(const std::string& programDir, const std::string& storeDir)
{
    StationAudit audit;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(programDir) / "Result", ec)) {
        const std::string name = entry.path().filename().string();
        // The list of cycles the database missed (and a new one a killed station left half made).
        if (name == "print.txt" || name.starts_with("cycles-unsent.txt") || name.starts_with('.') ||
            !entry.is_regular_file())
            continue;
        if (name.starts_with("cycles-") && name.ends_with(".jsonl")) {
            CountCycleLines(ReadTextFile(entry.path().string()), audit);
            continue;
        }
        if (!CountRecords(ReadTextFile(entry.path().string()), audit)) audit.brokenFiles.push_back(name);
    }
    audit.passCounter = Counter(fs::path(programDir) / "TotalPass.txt");
    audit.failCounter = Counter(fs::path(programDir) / "TotalFail.txt");
    for (const auto& entry : fs::directory_iterator(programDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("TotalPass.txt.") || name.starts_with("TotalFail.txt.")) audit.strayFiles.push_back(name);
    }
    for (const auto& entry : fs::recursive_directory_iterator(storeDir, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            audit.storeEntries.insert(entry.path().stem().string());
    }
    return audit;
}

std::string Describe(const StationAudit& audit)
{
    const auto shown = [](const std::optional<int>& n) { return n ? std::to_string(*n) : std::string("none"); };
    std::string text = "records " + std::to_string(audit.passRecords) + " PASS, " + std::to_string(audit.failRecords) +
                       " FAIL; counters " + shown(audit.passCounter) + " PASS, " + shown(audit.failCounter) +
                       " FAIL; cycle lines " + std::to_string(audit.passCycleLines) + " PASS, " +
                       std::to_string(audit.failCycleLines) + " FAIL; store";
    for (const auto& meid : audit.storeEntries) text += " " + meid;
    for (const auto& name : audit.brokenFiles) text += "; broken " + name;
    for (const auto& name : audit.strayFiles) text += "; stray " + name;
    return text;
}
