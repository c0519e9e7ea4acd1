// The station's log; see station_log.h. Each line is appended with one write to a file
// opened for appending, so lines of a crash or of another copy never mix within a line.
#include "station_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace {
bool gOpen = false;
std::string gFolder; // the station folder; empty: standard error only
std::vector<std::string> gSecrets;
std::string gPrunedDay; // the day the old files were last removed

constexpr std::string_view kPrefix = "station-";
constexpr std::string_view kSuffix = ".log";

std::tm LocalNow(std::time_t now)
{
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

std::string Day(const std::tm& local)
{
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// Removes the day files named for a day before the first day kept (names compare as
// dates, YYYY-MM-DD).
void PruneOldFiles(const std::filesystem::path& folder, std::time_t now)
{
    const std::string firstKept = Day(LocalNow(now - static_cast<std::time_t>(kLogDays) * 24 * 3600));
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != kPrefix.size() + 10 + kSuffix.size() || !name.starts_with(kPrefix) ||
            !name.ends_with(kSuffix))
            continue;
        if (name.substr(kPrefix.size(), 10) < firstKept) {
            std::error_code removeError;
            std::filesystem::remove(it->path(), removeError);
        }
    }
}

void AppendToDayFile(const std::string& line, std::time_t now, const std::string& day)
{
    const std::filesystem::path folder = std::filesystem::path(gFolder) / "log";
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    if (gPrunedDay != day) {
        PruneOldFiles(folder, now);
        gPrunedDay = day;
    }
    const std::string path = (folder / (std::string(kPrefix) + day + std::string(kSuffix))).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

bool IsValueEnd(char c)
{
    return c == ';' || c == '}' || c == ' ' || c == '\t' || c == ',' || c == '"' || c == '\'';
}

// Where word (in lower case) begins in text at from or later, in any letter case.
std::size_t FindWord(std::string_view text, std::size_t from, std::string_view word)
{
    for (std::size_t at = from; at + word.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < word.size() && std::tolower(static_cast<unsigned char>(text[at + i])) == word[i]) ++i;
        if (i == word.size()) return at;
    }
    return std::string_view::npos;
}
} // namespace

std::string LogText(std::string_view text, const std::vector<std::string>& secrets)
{
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') continue;
        if (c == '\n') {
            if (i + 1 < text.size()) line += " | ";
            continue;
        }
        line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    // A connection string's password pair: its value, braced or not, up to its end.
    for (std::string_view key : {std::string_view("pwd="), std::string_view("password=")}) {
        for (std::size_t at = 0; (at = FindWord(line, at, key)) != std::string::npos;) {
            const std::size_t value = at + key.size();
            std::size_t end = value;
            if (end < line.size() && line[end] == '{') {
                // A braced value ends at a '}' that is not doubled ("}}" is a '}' of the value).
                for (++end; end < line.size(); ++end) {
                    if (line[end] != '}') continue;
                    if (end + 1 < line.size() && line[end + 1] == '}') ++end;
                    else break;
                }
                end = std::min(end + 1, line.size());
            } else {
                while (end < line.size() && !IsValueEnd(line[end])) ++end;
            }
            line.replace(value, end - value, "***");
            at = value + 3;
        }
    }
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        for (std::size_t at = 0; (at = line.find(secret, at)) != std::string::npos; at += 3) {
            line.replace(at, secret.size(), "***");
        }
    }
    return line;
}

void OpenStationLog(const std::string& folder)
{
    gOpen = true;
    gFolder = folder;
    gPrunedDay.clear();
}

void SetLogSecrets(std::vector<std::string> secrets)
{
    secrets.erase(std::remove(secrets.begin(), secrets.end(), std::string()), secrets.end());
    gSecrets = std::move(secrets);
}

void LogLine(std::string_view kind, std::string_view text)
{
    if (!gOpen) return;
    const std::time_t now = std::time(nullptr);
    const std::tm local = LocalNow(now);
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &local);
    const std::string line = std::string(time) + " " + std::string(kind) + ": " + LogText(text, gSecrets) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    if (!gFolder.empty()) AppendToDayFile(line, now, Day(local));
}

void StationLogLine(const char* kind, const char* text) noexcept
{
    try {
        LogLine(kind != nullptr ? kind : "", text != nullptr ? text : "");
    } catch (...) {
        // A line that cannot be made is left out; the library goes on.
    }
}

void ResetStationLog()
{
    gOpen = false;
    gFolder.clear();
    gSecrets.clear();
    gPrunedDay.clear();
}
