// The monitor's queries; see line_queries.h.
#include "line_queries.h"

#include "cycle_json.h"
#include "cycle_statements.h"
#include "product_name.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace {

// Builds the monitor's SELECT texts for three SQL dialects and turns their rows into the figures
// of a LineView. ReadLineView drives it: it lists the tables, derives the products from their
// names, then runs each product's queries through the caller's QueryRunner and hands the rows to
// the matching reader. Readers take cells by position, so a select list, the column count passed
// with it and its reader must change together. The seven-day rows stay in the caller's WeekCache
// between pages, while today's are read anew. A failed query does not stop the others, except the
// table list, without which there is nothing to ask.
std::string Cycles(Dialect dialect, const std::string& product)
{
    return QuotedTable(dialect, SqlTable::kCycles, product);
}

// The cycles c of product that ended since then.
std::string CyclesSince(Dialect dialect, const std::string& product, const std::tm& since)
{
    // The text starts at FROM and ends inside the WHERE clause, so callers can append further AND
    // conditions or a GROUP BY. The alias c is part of the contract: the columns and conditions
    // added around it refer to it.
    return " FROM " + Cycles(dialect, product) + " c WHERE c.C_End >= " + TypedDatetimeLiteral(dialect, since);
}

// The newest rows of a query: SQL Server's TOP, the others' LIMIT.
std::string Newest(Dialect dialect, const std::string& columns, const std::string& rest, int limit)
{
    const std::string n = std::to_string(limit);
    if (dialect == Dialect::kSqlServer) return "SELECT TOP " + n + " " + columns + rest;
    return "SELECT " + columns + rest + " LIMIT " + n;
}

// The hour of an end as "YYYY-MM-DD HH", the same on every server whatever its settings.
std::string HourOf(Dialect dialect, const std::string& column)
{
    switch (dialect) {
    case Dialect::kSqlite: return "strftime('%Y-%m-%d %H', " + column + ")";
    case Dialect::kPostgresql: return "to_char(" + column + ", 'YYYY-MM-DD HH24')";
    case Dialect::kSqlServer: break;
    }
    // Style 120 writes "yyyy-mm-dd hh:mi:ss", and the 13 characters of the varchar cut it off
    // after the hour.
    return "CONVERT(varchar(13), " + column + ", 120)";
}

// The handsets among the cycles c of range, and those of them that passed once, counted per
// group of groupBy (columns g0, g1, ..., n, p, and withActivity the last end and number of
// cycles). PostgreSQL and SQL Server sort the rows of each group for a COUNT(DISTINCT), but
// hash each handset's cycles grouped first; SQLite counts distinct values faster than it
// groups them.
std::string UnitCounts(Dialect dialect, const std::string& range, const std::vector<std::string>& groupBy,
                       bool withActivity = false)
{
    // Three spellings of the same groups. For c.C_Workstation and c.C_Station, groups is
    // "c.C_Workstation, c.C_Station", named is "c.C_Workstation AS g0, c.C_Station AS g1, " with
    // its trailing comma, and outer is "g0, g1".
    std::string groups, named, outer;
    for (std::size_t i = 0; i < groupBy.size(); ++i) {
        const std::string g = "g" + std::to_string(i);
        groups += (i > 0 ? ", " : "") + groupBy[i];
        named += groupBy[i] + " AS " + g + ", ";
        outer += (i > 0 ? ", " : "") + g;
    }
    const std::string unit = HandsetOfCycle("c");
    const std::string pass = "c.C_Result = 'PASS'";
    const std::string activity = withActivity ? ", MAX(c.C_End) AS e, COUNT(*) AS k" : "";
    // The CASE has no ELSE, so a cycle that did not pass yields NULL, which COUNT(DISTINCT)
    // ignores.
    if (dialect == Dialect::kSqlite)
        return "SELECT " + named + "COUNT(DISTINCT " + unit + ") AS n, COUNT(DISTINCT CASE WHEN " + pass + " THEN " +
               unit + " END) AS p" + activity + range + " GROUP BY " + groups;
    // The inner query makes one row per group and handset, whose p is 1 when at least one of its
    // cycles passed. A handset with FAIL then PASS and another with a single FAIL give n = 2, p =
    // 1 and, with activity, k = 3. The activity columns come after n and p, in the same place as
    // in the SQLite form.
    return "SELECT " + outer + ", COUNT(*) AS n, SUM(h.p) AS p" + (withActivity ? ", MAX(h.e), SUM(h.k)" : "") +
           " FROM (SELECT " + named + "MAX(CASE WHEN " + pass + " THEN 1 ELSE 0 END) AS p" + activity + range +
           " GROUP BY " + groups + ", " + unit + ") h GROUP BY " + outer;
}

// The yield counts of the cycles c of table that ended since then, grouped by the
// expressions of groupBy: the handsets counted per group, joined to the first cycles among
// them (found by a NOT EXISTS in the WHERE clause, which servers run as an anti-join over
// the index of each handset's cycles).
std::string YieldQuery(Dialect dialect, const std::string& product, const std::tm& since,
                       const std::vector<std::string>& groupBy)
{
    const std::string pass = "c.C_Result = 'PASS'";
    std::string groups, named, outer, on;
    for (std::size_t i = 0; i < groupBy.size(); ++i) {
        const std::string g = "g" + std::to_string(i);
        groups += (i > 0 ? ", " : "") + groupBy[i];
        named += groupBy[i] + " AS " + g + ", ";
        outer += "u." + g + ", ";
        // An equality of texts (a NULL as empty), which every server can hash.
        on += (i > 0 ? " AND " : "") + std::string("COALESCE(CAST(f.") + g +
              " AS varchar(255)), '') = COALESCE(CAST(u." + g + " AS varchar(255)), '')";
    }
    const std::string range = CyclesSince(dialect, product, since);
    const std::string units = UnitCounts(dialect, range, groupBy);
    const std::string first = "SELECT " + named + "COUNT(*) AS n, SUM(CASE WHEN " + pass + " THEN 1 ELSE 0 END) AS p" +
                              range + " AND " + FirstCycleCondition(dialect, product, "c") + " GROUP BY " + groups;
    // The handset counts are the left side because a group with a first cycle also has a handset,
    // but not the reverse: a station that only repeated handsets has no row in f and gets 0
    // through COALESCE. The four counts stand in the order of YieldFigures' fields, which YieldOf
    // relies on.
    return "SELECT " + outer + "COALESCE(f.n, 0), COALESCE(f.p, 0), u.n, u.p FROM (" + units + ") u LEFT JOIN (" +
           first + ") f ON " + on;
}

// NULL and a column beyond the end of the row both read as empty text, so the readers need no
// checks of their own.
std::string Cell(const std::vector<std::optional<std::string>>& row, std::size_t column)
{
    return column < row.size() && row[column] ? *row[column] : std::string();
}

// Reads a count, first as a whole number and then as a decimal. The entire text must be consumed:
// "3.0" stops the integer parse at the point, goes on to the double and gives 3. Empty or other
// text gives 0.
long long Count(const std::vector<std::optional<std::string>>& row, std::size_t column)
{
    const std::string text = Cell(row, column);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size()) return value;
    // A server may give a sum as a decimal ("3.0").
    const std::optional<double> number = [&]() -> std::optional<double> {
        double d = 0;
        const auto [e, err] = std::from_chars(text.data(), text.data() + text.size(), d);
        // The limit keeps the later cast to long long within range, and whole numbers of this size
        // are still exact in a double. Written as a negation, the test also rejects a NaN, for
        // which both comparisons are false.
        if (err != std::errc() || e != text.data() + text.size() || !(d >= -9e15 && d <= 9e15)) return std::nullopt;
        return d;
    }();
    return number ? static_cast<long long>(*number) : 0;
}

// Unlike Count, text that is no number stays distinguishable from 0, so a missing limit of a
// measurement is not taken for a limit of zero.
std::optional<double> Number(const std::vector<std::optional<std::string>>& row, std::size_t column)
{
    const std::string text = Cell(row, column);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

YieldFigures YieldOf(const std::vector<std::optional<std::string>>& row, std::size_t first)
{
    return {Count(row, first), Count(row, first + 1), Count(row, first + 2), Count(row, first + 3)};
}

// Clamping comes before the narrowing to int, so a huge number cannot wrap into another station's:
// 5000000000 becomes 999999. A station text that is no number becomes 0.
StationKey StationOf(const std::vector<std::optional<std::string>>& row, std::size_t first)
{
    return {Cell(row, first), static_cast<int>(std::clamp(Count(row, first + 1), -999999LL, 999999LL))};
}

} // namespace

// mktime does the calendar arithmetic here: it brings out-of-range fields back into range, and
// tm_isdst = -1 lets it work out daylight time for the resulting date instead of keeping that of
// now.
PageTimes TimesOf(const std::tm& now)
{
    PageTimes times;
    times.now = now;
    const auto normal = [](std::tm t) {
        t.tm_isdst = -1;
        std::mktime(&t);
        return t;
    };
    std::tm midnight = now;
    midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
    times.midnight = normal(midnight);
    std::tm week = times.midnight;
    // May go to zero or below: on 3 March it gives day -3, which normal turns into 25 February in
    // a year that is not a leap year.
    week.tm_mday -= 6;
    times.weekStart = normal(week);
    // 86,400 s back, which is not the same time of yesterday across a change of daylight time.
    std::tm current = now;
    current.tm_isdst = -1;
    const std::time_t dayAgo = std::mktime(&current) - 24 * 60 * 60;
    localtime_r(&dayAgo, &times.dayAgo);
    return times;
}

std::string TableListQuery(Dialect dialect)
{
    switch (dialect) {
    case Dialect::kSqlite: return "SELECT name FROM sqlite_master WHERE type = 'table'";
    case Dialect::kPostgresql:
        return "SELECT table_name FROM information_schema.tables WHERE table_type = 'BASE TABLE' AND "
               "table_schema NOT IN ('pg_catalog', 'information_schema')";
    case Dialect::kSqlServer: break;
    }
    return "SELECT name FROM sys.tables";
}

// Collects the tables of a product under one map entry, whatever order they arrive in; the map
// also gives the name order of the result.
std::vector<ProductTables> ProductsOfTables(const std::vector<std::string>& tables)
{
    std::map<std::string, ProductTables> products;
    const std::pair<SqlTable, bool ProductTables::*> kinds[] = {
        {SqlTable::kPool, &ProductTables::pool},
        {SqlTable::kCycles, &ProductTables::cycles},
        {SqlTable::kMeasurements, &ProductTables::measurements},
    };
    for (const std::string& table : tables)
        for (const auto& [kind, flag] : kinds) {
            const std::string p = TableName(kind, "");
            // Skips a name that is the bare prefix as well as one that does not start with it; the
            // comparison is case-sensitive.
            if (table.size() <= p.size() || table.compare(0, p.size(), p) != 0) continue;
            // A table whose name holds no product's name is another program's.
            const std::string name = table.substr(p.size());
            if (!ProductNameProblem(name).empty()) continue;
            ProductTables& product = products[name];
            product.name = name;
            product.*flag = true;
        }
    std::vector<ProductTables> list;
    // A measurements table alone does not make a product; it needs a pool or a cycle table beside
    // it.
    for (auto& [name, product] : products)
        if (product.pool || product.cycles) list.push_back(product);
    return list;
}

std::string PoolQuery(Dialect dialect, const std::string& product, const std::optional<std::tm>& producedSince)
{
    // The product's rows only, as the stations claim them.
    const std::string of = "(SELECT COUNT(*) FROM " + QuotedTable(dialect, SqlTable::kPool, product) +
                           " WHERE M_Project = " + TextLiteral(product);
    // The text of leaves its parenthesis open so that a status condition can be added before with
    // closes it. The last use, the count of all rows, closes it without one.
    const auto with = [&](PoolStatus status) { return of + " AND " + PoolStatusIs(status) + "), "; };
    const std::string produced =
        producedSince ? ", (" + ProducedSinceQuery(dialect, product, *producedSince) + ")" : "";
    return "SELECT " + with(kPoolFree) + with(kPoolTaken) + with(kPoolInUse) + of + ")" + produced;
}

std::string ProducedSinceQuery(Dialect dialect, const std::string& product, const std::tm& since)
{
    // DISTINCT counts an MEID once however many passed cycles carry it. The comparison with the
    // empty text also drops NULLs, since NULL <> '' is not true.
    return "SELECT COUNT(DISTINCT c.C_MEID)" + CyclesSince(dialect, product, since) +
           " AND c.C_Result = 'PASS' AND c.C_MEID <> ''";
}

std::string StationYieldQuery(Dialect dialect, const std::string& product, const std::tm& since)
{
    return YieldQuery(dialect, product, since, {"c.C_Workstation", "c.C_Station"});
}

std::string UnitsQuery(Dialect dialect, const std::string& product, const std::tm& since)
{
    return UnitCounts(dialect, CyclesSince(dialect, product, since), {"c.C_Workstation", "c.C_Station"}, true);
}

std::string HourYieldQuery(Dialect dialect, const std::string& product, const std::tm& since)
{
    return YieldQuery(dialect, product, since, {"c.C_Workstation", "c.C_Station", HourOf(dialect, "c.C_End")});
}

std::string FailureQuery(Dialect dialect, const std::string& product, const std::tm& since)
{
    // A failing step's text carries values ("Off current test (123 u) ErrCode=ES03"): the
    // error number groups, one of its texts names it.
    return "SELECT c.C_ErrCode, MIN(c.C_FailStep), COUNT(*)" + CyclesSince(dialect, product, since) +
           " AND c.C_Result <> 'PASS' GROUP BY c.C_ErrCode";
}

std::string MeasurementQuery(Dialect dialect, const std::string& product, int limit)
{
    // Measurements of the same time are ordered by cycle and step, so that the steps of one cycle
    // stay together.
    return Newest(dialect, "X_Name, X_Unit, X_Datetime, X_Value, X_Low, X_High, X_Result",
                  " FROM " + QuotedTable(dialect, SqlTable::kMeasurements, product) +
                      " ORDER BY X_Datetime DESC, X_Cycle, X_Step",
                  limit);
}

std::string LastCyclesQuery(Dialect dialect, const std::string& product, int limit)
{
    return Newest(dialect, "C_End, C_Workstation, C_Station, C_SN, C_MEID, C_Result, C_FailStep, C_ErrCode",
                  " FROM " + Cycles(dialect, product) + " ORDER BY C_End DESC, C_StartMs DESC, C_ID", limit);
}

std::string StationActivityQuery(Dialect dialect, const std::string& product, const std::tm& since)
{
    return "SELECT c.C_Workstation, c.C_Station, MAX(c.C_End), COUNT(*)" + CyclesSince(dialect, product, since) +
           " GROUP BY c.C_Workstation, c.C_Station";
}

// Reads the columns of PoolQuery in order. Produced is what the other statuses leave: 100 rows
// with 60 free, 5 taken and 3 in use give 32, and a negative rest is shown as 0. Without the fifth
// column, for a product that has no cycle table, producedLastDay is 0.
PoolFigures PoolOfRows(const ResultRows& rows)
{
    PoolFigures pool;
    if (rows.empty()) return pool;
    const auto& row = rows.front();
    pool.free = Count(row, 0);
    pool.taken = Count(row, 1);
    pool.inUse = Count(row, 2);
    pool.produced = std::max(0LL, Count(row, 3) - pool.free - pool.taken - pool.inUse);
    pool.producedLastDay = Count(row, 4);
    return pool;
}

std::vector<StationYield> StationYieldsOfRows(const ResultRows& rows)
{
    std::vector<StationYield> yields;
    for (const auto& row : rows) yields.push_back({StationOf(row, 0), YieldOf(row, 2)});
    std::sort(yields.begin(), yields.end(), [](const auto& a, const auto& b) { return a.station < b.station; });
    return yields;
}

std::vector<HourYield> HourYieldsOfRows(const ResultRows& rows)
{
    std::vector<HourYield> yields;
    for (const auto& row : rows) yields.push_back({StationOf(row, 0), Cell(row, 2), YieldOf(row, 3)});
    std::sort(yields.begin(), yields.end(),
              [](const auto& a, const auto& b) { return std::tie(a.station, a.hour) < std::tie(b.station, b.hour); });
    return yields;
}

// The handsets of the hours must not be added up: one with cycles at 09 and at 10 counts in both
// hours but is one handset of the day. First cycles can be summed, as each falls into a single
// hour.
std::vector<StationYield> DayYields(const std::vector<HourYield>& hours, const ResultRows& units)
{
    std::map<StationKey, YieldFigures> byStation;
    for (const HourYield& h : hours) {
        byStation[h.station].firstCycles += h.yield.firstCycles;
        byStation[h.station].firstPassed += h.yield.firstPassed;
    }
    for (const auto& row : units) {
        // Creates the entry when the hours have none, so a station still shows its handsets, with
        // 0 first cycles.
        YieldFigures& y = byStation[StationOf(row, 0)];
        y.units = Count(row, 2);
        y.unitsPassed = Count(row, 3);
    }
    std::vector<StationYield> yields;
    for (const auto& [station, yield] : byStation) yields.push_back({station, yield});
    return yields;
}

std::vector<FailureCount> FailuresOfRows(const ResultRows& today, const ResultRows& week)
{
    std::map<std::string, FailureCount> byNumber;
    // Finds or creates the entry of the row's error number and keeps the smallest failing step
    // that is not empty. The step named therefore does not depend on the order of the rows or on
    // which list is read first.
    const auto note = [&](const auto& row) -> FailureCount& {
        FailureCount& f = byNumber[Cell(row, 0)];
        const std::string step = Cell(row, 1);
        if (f.step.empty() || (!step.empty() && step < f.step)) f.step = step;
        return f;
    };
    // Counts are added, not assigned, because a NULL and an empty error number are two groups to
    // the server but the same key here. The week goes first, so that today's loop can raise its
    // total.
    for (const auto& row : week) note(row).week += Count(row, 2);
    for (const auto& row : today) {
        FailureCount& f = note(row);
        f.today += Count(row, 2);
        f.week = std::max(f.week, f.today); // the week's counts may be some minutes old
    }
    std::vector<FailureCount> failures;
    for (auto& [number, f] : byNumber) {
        f.errorNumber = number;
        failures.push_back(f);
    }
    std::sort(failures.begin(), failures.end(), [](const auto& a, const auto& b) {
        // The crossed a and b sort the week's count downwards and the error number upwards: 5 of
        // ES03, 5 of ES01 and 9 of ES07 come out as ES07, ES01, ES03.
        return std::tie(b.week, a.errorNumber) < std::tie(a.week, b.errorNumber);
    });
    return failures;
}

std::vector<MeasurementPoint> MeasurementsOfRows(const ResultRows& rows)
{
    std::vector<MeasurementPoint> points;
    for (const auto& row : rows)
        points.push_back({Cell(row, 0), Cell(row, 1), Cell(row, 2), Number(row, 3), Number(row, 4), Number(row, 5),
                          Cell(row, 6) == "PASS"});
    return points;
}

std::vector<CycleRow> CyclesOfRows(const std::string& product, const ResultRows& rows)
{
    std::vector<CycleRow> cycles;
    for (const auto& row : rows)
        cycles.push_back({product, Cell(row, 0), StationOf(row, 1), Cell(row, 3), Cell(row, 4), Cell(row, 5) == "PASS",
                          Cell(row, 6), Cell(row, 7)});
    return cycles;
}

std::vector<StationActivity> ActivityOfRows(const ResultRows& today, const ResultRows& week)
{
    std::map<StationKey, StationActivity> byStation;
    const auto note = [&](const auto& row, bool ofToday) {
        StationActivity& s = byStation[StationOf(row, 0)];
        s.station = StationOf(row, 0);
        s.lastEnd = std::max(s.lastEnd, Cell(row, 2)); // "YYYY-MM-DD HH:MM:SS" orders as text
        // Rows of the week carry a count over seven days, so their number is not used; a station
        // seen only there keeps 0 cycles today.
        if (ofToday) s.cyclesToday = Count(row, 3);
    };
    for (const auto& row : week) note(row, false);
    for (const auto& row : today) note(row, true);
    std::vector<StationActivity> stations;
    for (auto& [key, s] : byStation) stations.push_back(std::move(s));
    return stations;
}

LineView ReadLineView(Dialect dialect, const std::tm& now, const QueryRunner& run, WeekCache& cache, int maxAgeSeconds)
{
    LineView view;
    view.now = now;
    const PageTimes times = TimesOf(now);
    // Runs one query into emptied rows. Only the first failure's cause is kept in the view, and
    // later queries still run.
    const auto query = [&](const std::string& text, int columns, ResultRows& rows) {
        std::string why;
        rows.clear();
        if (run(text, columns, rows, why)) return true;
        if (view.error.empty()) view.error = why;
        return false;
    };
    std::tm current = now;
    current.tm_isdst = -1;
    const std::time_t nowSeconds = std::mktime(&current);
    const std::string weekStart = IsoTime(times.weekStart);
    // After midnight the week starts a day later, so the rows of all products are dropped however
    // recently they were read.
    if (cache.weekStart != weekStart) cache = {weekStart, {}};
    ResultRows rows;
    if (!query(TableListQuery(dialect), 1, rows)) return view;
    std::vector<std::string> tables;
    for (const auto& row : rows) tables.push_back(Cell(row, 0));
    for (const ProductTables& tablesOf : ProductsOfTables(tables)) {
        ProductView product;
        product.name = tablesOf.name;
        // Without a cycle table the produced count would name a table that does not exist and fail
        // the whole pool query, so it is left out and four columns are expected instead of five.
        const std::optional<std::tm> dayAgo = tablesOf.cycles ? std::optional(times.dayAgo) : std::nullopt;
        if (tablesOf.pool && query(PoolQuery(dialect, product.name, dayAgo), dayAgo ? 5 : 4, rows))
            product.pool = PoolOfRows(rows);
        product.hasCycles = tablesOf.cycles;
        if (tablesOf.cycles) {
            const auto kept = cache.products.find(product.name);
            // An age of -1 stands for nothing kept. A clock set back also makes the age negative,
            // and the test below then reads the rows again.
            const double age = kept == cache.products.end() ? -1 : std::difftime(nowSeconds, kept->second.readAt);
            WeekRows read;
            const WeekRows* week = &read;
            if (age >= 0 && age < maxAgeSeconds) {
                week = &kept->second;
            } else {
                read.readAt = nowSeconds;
                bool whole = query(StationYieldQuery(dialect, product.name, times.weekStart), 6, read.yields);
                // The query stands before "&& whole", so it runs even when an earlier one failed;
                // the other way round, short-circuiting would skip it.
                whole = query(FailureQuery(dialect, product.name, times.weekStart), 3, read.failures) && whole;
                whole = query(StationActivityQuery(dialect, product.name, times.weekStart), 4, read.stations) && whole;
                // Rows read only in part still serve this page through read, but are not kept. A
                // complete set moves into the map, and week must then point at the map's element,
                // since read has been moved from.
                if (whole) week = &(cache.products[product.name] = std::move(read));
                else cache.products.erase(product.name);
            }
            product.week = StationYieldsOfRows(week->yields);
            std::tm readAt{};
            localtime_r(&week->readAt, &readAt);
            product.weekAsOf = IsoTime(readAt);
            // Today's first cycles are the sums of its hours'; its handsets are counted once.
            if (query(HourYieldQuery(dialect, product.name, times.midnight), 7, rows))
                product.hours = HourYieldsOfRows(rows);
            // Today's handsets per station come with its last end and number of cycles.
            ResultRows today;
            if (query(UnitsQuery(dialect, product.name, times.midnight), 6, rows)) {
                product.today = DayYields(product.hours, rows);
                // Puts columns 0, 1, 4 and 5 of UnitsQuery into the shape of StationActivityQuery,
                // which ActivityOfRows expects, and so saves a further query.
                for (const auto& row : rows) today.push_back({Cell(row, 0), Cell(row, 1), Cell(row, 4), Cell(row, 5)});
            }
            // Must come before the failure query below, which reuses today for its own rows.
            product.stations = ActivityOfRows(today, week->stations);
            query(FailureQuery(dialect, product.name, times.midnight), 3, today);
            product.failures = FailuresOfRows(today, week->failures);
            if (query(LastCyclesQuery(dialect, product.name, kLastCycles), 8, rows))
                for (CycleRow& cycle : CyclesOfRows(product.name, rows)) view.lastCycles.push_back(std::move(cycle));
        }
        if (tablesOf.measurements && query(MeasurementQuery(dialect, product.name, kLastMeasurements), 7, rows))
            product.measurements = MeasurementsOfRows(rows);
        view.products.push_back(std::move(product));
    }
    // Each product brought up to kLastCycles rows, because the newest of the line may all belong
    // to one product. Two products with 50 each make 100, sorted by end and cut to 50. The stable
    // sort leaves cycles of the same end in the order they were added.
    std::stable_sort(view.lastCycles.begin(), view.lastCycles.end(),
                     [](const CycleRow& a, const CycleRow& b) { return a.end > b.end; });
    if (view.lastCycles.size() > static_cast<std::size_t>(kLastCycles)) view.lastCycles.resize(kLastCycles);
    return view;
}
