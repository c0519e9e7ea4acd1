// The monitor's queries: SELECT statements only, one text per figure of the page, each in
// the dialect of the connected database. Products and station names come from the
// database and enter a statement only as quoted identifiers; times enter as the dialect's
// date-time literals, which every server reads one way whatever its date style and
// language. Pure functions over text, apart from ReadLineView, which runs them.
#pragma once

#include "line_view.h"
#include "sql_quoting.h"
#include "sql_tables.h"

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A result: its rows, each a cell per column (none for NULL).
using ResultRows = std::vector<std::vector<std::optional<std::string>>>;

// The moments the figures count from, in local time.
struct PageTimes {
    std::tm now{};
    std::tm midnight{};  // today's
    std::tm weekStart{}; // midnight six days ago: the week is the last seven days
    std::tm dayAgo{};    // 24 hours ago
};
PageTimes TimesOf(const std::tm& now);

// The names of the user tables of the database: one column.
std::string TableListQuery(Dialect dialect);
// The products among table names: those of a pool table MEIDBlock_<product> or a cycle
// table Cycles_<product> (with its Measurements_<product>) whose name keeps the rule of
// product names, in name order.
struct ProductTables {
    std::string name;
    bool pool = false;
    bool cycles = false;
    bool measurements = false;
};
std::vector<ProductTables> ProductsOfTables(const std::vector<std::string>& tables);

// One row: the free, taken and in-use MEIDs of the product's pool rows (M_Project, as the
// stations claim them) and all of those rows, each counted
// through the pool's index of statuses (a count of the produced ones would read most of
// the pool's index; they are the rest), and with producedSince ProducedSinceQuery's count.
std::string PoolQuery(Dialect dialect, const std::string& product, const std::optional<std::tm>& producedSince);
// The MEIDs written into handsets by the cycles that passed since then: one count. (The
// pool's own M_ProductDate is a text of the form MM-DD-YYYY, which orders no times.)
std::string ProducedSinceQuery(Dialect dialect, const std::string& product, const std::tm& since);
// Workstation, station number and the four counts of YieldFigures, per station, of the
// cycles that ended since then.
std::string StationYieldQuery(Dialect dialect, const std::string& product, const std::tm& since);
// Workstation, station number, handsets, handsets with a passed cycle, end of the last
// cycle and number of cycles, per station, of the cycles that ended since then.
std::string UnitsQuery(Dialect dialect, const std::string& product, const std::tm& since);
// The same per station and hour of the end ("YYYY-MM-DD HH" as the third column).
std::string HourYieldQuery(Dialect dialect, const std::string& product, const std::tm& since);
// Error number, one of its failing steps and number of the cycles that failed since
// then, per error number.
std::string FailureQuery(Dialect dialect, const std::string& product, const std::tm& since);
// Name, unit, time, value, low, high and result of the newest limit measurements.
std::string MeasurementQuery(Dialect dialect, const std::string& product, int limit);
// End, workstation, station, serial number, MEID, result, failing step and error number of
// the newest cycles.
std::string LastCyclesQuery(Dialect dialect, const std::string& product, int limit);
// Workstation, station, end of its last cycle and its number of cycles, of each station
// with a cycle since then.
std::string StationActivityQuery(Dialect dialect, const std::string& product, const std::tm& since);

// The rows turned into figures; a cell that is no such number counts 0 (none for a
// measurement's values).
PoolFigures PoolOfRows(const ResultRows& rows);
std::vector<StationYield> StationYieldsOfRows(const ResultRows& rows);
std::vector<HourYield> HourYieldsOfRows(const ResultRows& rows);
// The yield per station of a day: its first cycles summed over its hours, its handsets as
// UnitsQuery counted them.
std::vector<StationYield> DayYields(const std::vector<HourYield>& hours, const ResultRows& units);
// The failures of today's rows and the week's, together, one per error number.
std::vector<FailureCount> FailuresOfRows(const ResultRows& today, const ResultRows& week);
std::vector<MeasurementPoint> MeasurementsOfRows(const ResultRows& rows);
std::vector<CycleRow> CyclesOfRows(const std::string& product, const ResultRows& rows);
// The stations of today's rows and the week's, each with its latest end.
std::vector<StationActivity> ActivityOfRows(const ResultRows& today, const ResultRows& week);

// Runs one query with columns result columns into rows; false with why when it failed.
using QueryRunner = std::function<bool(const std::string& query, int columns, ResultRows& rows, std::string& why)>;

// The rows of the figures of the last seven days, which take the longest to count: read
// again once they are maxAgeSeconds old or the week has moved on, kept between pages.
struct WeekRows {
    std::time_t readAt = 0;
    ResultRows yields;
    ResultRows failures;
    ResultRows stations;
};
struct WeekCache {
    std::string weekStart;
    std::map<std::string, WeekRows> products; // those read whole, by product
};

// Every figure of the page at now, through run; today's are counted anew, the week's come
// from cache while fresh. A failed query leaves its figures out and its cause in the
// view's error (and a product whose week's rows were not all read reads them again at the
// next page).
LineView ReadLineView(Dialect dialect, const std::tm& now, const QueryRunner& run, WeekCache& cache, int maxAgeSeconds);
