// The station's log: one line for each start, cycle, message box and database
// reconnection, written to standard error (the journal when the station runs under
// systemd) and appended to log/station-<date>.log in the station folder, whose files are
// kept for 30 days. A line never holds a password or a connection string: the secrets
// named to the log, and every value of a PWD= or Password= pair, are written as "***".
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Days a day's log file is kept.
constexpr int kLogDays = 30;

// From now on lines are written: to standard error and, unless folder is empty, appended
// to the day's file under folder/log (made when missing); the files of days more than
// kLogDays ago are removed, now and at each new day. Before it nothing is written.
void OpenStationLog(const std::string& folder);

// Secrets that no line may show (the database password); empty ones are ignored.
void SetLogSecrets(std::vector<std::string> secrets);

// Writes "<date> <time> <kind>: <text>" as one line, line breaks in text shown as " | ".
void LogLine(std::string_view kind, std::string_view text);

// The log for the database library, found by name in the process as StationMessageBox
// is (the library links nothing of the station). Plain C; no exception leaves it.
extern "C" __attribute__((visibility("default"))) void StationLogLine(const char* kind, const char* text) noexcept;

// The text of a line as it is written: on one line, without the secrets and the values of
// password pairs. Pure.
std::string LogText(std::string_view text, const std::vector<std::string>& secrets);

// Puts the log back to its state at program start: closed, no secrets.
void ResetStationLog();
