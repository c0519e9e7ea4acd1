// What the line monitor shows, as data: for each product its pool, its yields, its
// failures, its latest measurements and its stations, and the line's last cycles. Filled
// by the queries (line_queries.h), turned into the page by LinePage (line_page.h).
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

// The pool of a product by status, and the MEIDs its passed cycles wrote over the last 24
// hours.
struct PoolFigures {
    long long free = 0;
    long long taken = 0;
    long long produced = 0;
    long long inUse = 0; // found in a handset already (status 9)
    long long producedLastDay = 0;
};

// The yield of one group of cycles (a station over a period, or over an hour). A handset is
// its serial number (a cycle without one counts as a handset of its own); its first cycle is
// its first cycle of the product ever.
struct YieldFigures {
    long long firstCycles = 0; // handsets whose first cycle is in the group
    long long firstPassed = 0; // of them, those whose first cycle passed
    long long units = 0;       // handsets with a cycle in the group
    long long unitsPassed = 0; // of them, those with a passed cycle in the group
};

// A station of the line: the workstation (computer) and its station number.
struct StationKey {
    std::string workstation;
    int number = 0;
    auto operator<=>(const StationKey&) const = default;
};

struct StationYield {
    StationKey station;
    YieldFigures yield;
};

struct HourYield {
    StationKey station;
    std::string hour; // "YYYY-MM-DD HH"
    YieldFigures yield;
};

struct FailureCount {
    std::string errorNumber;
    std::string step; // one of the failing steps of the error number
    long long today = 0;
    long long week = 0;
};

struct MeasurementPoint {
    std::string name;
    std::string unit;
    std::string time;            // "YYYY-MM-DD HH:MM:SS"
    std::optional<double> value; // none: not a number in the table
    std::optional<double> low;
    std::optional<double> high;
    bool passed = false;
};

struct StationActivity {
    StationKey station;
    std::string lastEnd; // the end of its last cycle, "YYYY-MM-DD HH:MM:SS"
    long long cyclesToday = 0;
};

struct CycleRow {
    std::string product;
    std::string end;
    StationKey station;
    std::string serialNumber;
    std::string meid;
    bool passed = false;
    std::string failStep;
    std::string errorNumber;
};

struct ProductView {
    std::string name;
    std::optional<PoolFigures> pool; // none: the product has no pool table
    bool hasCycles = false;          // the product has a table of cycles
    std::vector<StationYield> today;
    std::vector<StationYield> week;
    std::string weekAsOf;         // when the week's figures were counted
    std::vector<HourYield> hours; // today's, by station and hour
    std::vector<FailureCount> failures;
    std::vector<MeasurementPoint> measurements; // newest first
    std::vector<StationActivity> stations;
};

struct LineView {
    std::tm now{}; // local time of the page
    std::vector<ProductView> products;
    std::vector<CycleRow> lastCycles; // newest first
    std::string error;                // why figures are missing, empty when none are
};

// The number of last cycles the page shows, and of measurements per product its charts take.
constexpr int kLastCycles = 50;
constexpr int kLastMeasurements = 200;
// How long the figures of the last seven days are shown before they are counted again.
constexpr int kWeekSeconds = 5 * 60;
// A station that has not finished a cycle for this long is idle.
constexpr int kIdleSeconds = 10 * 60;
// A station whose last cycle ends this long after the monitor's now has a clock ahead of it
// (or runs in another time zone).
constexpr int kClockAheadSeconds = 5 * 60;
