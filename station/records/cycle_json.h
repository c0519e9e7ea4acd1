// The record of one cycle as data, and its JSON line: what the cycle measured and decided,
// step by step, apart from the result table's texts. Pure: the text of a line depends on
// the record alone (also fuzzed).
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

// A value a step measured, in its unit, with the limits it was judged by (both included).
struct CycleMeasurement {
    std::string name; // "off current", "power-on current"
    double value = 0;
    std::string unit; // "uA", "mA"
    double low = 0;
    double high = 0;
};

struct CycleStep {
    std::string name; // the text of the step's row
    bool passed = false;
    std::string errorNumber; // "ES02" when the row names one, else empty
    double seconds = 0;      // from the start of the cycle to the end of the step
    std::optional<CycleMeasurement> measurement;
};

struct CycleRecord {
    std::string id;           // 32 hexadecimal digits, unique to the cycle
    std::string serialNumber; // the handset's serial number: the device's identity
    std::string meid;
    std::string product;
    int station = 0;
    std::string line;
    std::string workstation;
    std::string version; // the station program's version
    std::tm start{};
    std::tm end{};
    long long startMs = 0; // the start in milliseconds since 1970 (UTC): orders cycles of one second
    bool passed = false;
    std::vector<CycleStep> steps;
};

// The first failing step, or nullptr when every step passed.
const CycleStep* FailingStep(const CycleRecord& record);

// The error number a row text names after "ErrCode=" ("ES02"); empty when it names none.
std::string ErrorNumberOfRow(const std::string& text);

// 'YYYY-MM-DD HH:MM:SS' of a local time.
std::string IsoTime(const std::tm& time);

// One JSON object on one line, ended by a line feed: no byte of any text can end the line
// or the object early. Text that is not UTF-8 has each of its stray bytes written as the
// character of that number (Latin-1), so the line is always valid UTF-8; a value that is no
// finite number is written as null.
std::string CycleJsonLine(const CycleRecord& record);
