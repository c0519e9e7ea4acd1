// The monitor's page; see line_page.h.
#include "line_page.h"

#include "cycle_json.h"
#include "cycle_statements.h"
#include "html_text.h"
#include "svg_charts.h"

#include <charconv>
#include <map>

namespace {

// Builds the whole page as one HTML string from a LineView that is already filled, without asking
// the database for anything. LinePage puts the head first, then the table of stations, one section
// per product and the last cycles, and ErrorPage uses the same head when there is only a reason to
// show. Table texts pass through Cell or Figure, which escape them, so the section functions hand
// over raw text. Times are judged against the view's own now, so the whole page speaks of one
// moment.
const char* const kStyle =
    "body{font-family:sans-serif;margin:12px;color:#222;background:#fafafa}"
    "h1{font-size:20px;margin:0 0 8px}h2{font-size:17px;margin:18px 0 6px}h3{font-size:14px;margin:10px 0 4px}"
    ".when{font-weight:normal;color:#666;font-size:14px}"
    "table{border-collapse:collapse;font-size:13px;margin:4px 0}"
    "th,td{border:1px solid #ccc;padding:2px 6px;text-align:left}td.n{text-align:right}"
    "th{background:#eee}tr.fail td{background:#fbe3e3}.idle{background:#f6d860;font-weight:bold}"
    ".running{background:#cdeccd}.clock-ahead{background:#f3c0c0;font-weight:bold}.error{background:#f3c0c0;padding:"
    "6px;border:1px solid #c00}"
    ".product{border-top:2px solid #888;margin-top:14px}.charts{display:flex;flex-wrap:wrap;gap:12px}"
    "svg.chart{background:#fff;border:1px solid #ddd;font-size:11px}.chart-title{font-weight:bold;font-size:12px}"
    "line.axis{stroke:#444}line.grid{stroke:#ddd}line.limit{stroke:#c00;stroke-dasharray:4 3}"
    "circle.pass{fill:#2a7ab0}circle.fail{fill:#d02020}";

std::string Cell(const std::string& text, const std::string& attributes = "")
{
    return "<td" + attributes + ">" + Escaped(text) + "</td>";
}

// A figure cell the page's readers (and its test) find by its name.
std::string Figure(const std::string& name, const std::string& text)
{
    return "<td class=\"n\" data-figure=\"" + Escaped(name) + "\">" + Escaped(text) + "</td>";
}

// Gives "PC1 #2", or "? #2" when the workstation is empty. The text is not escaped yet, because
// the callers pass it to Cell or to a chart.
std::string StationName(const StationKey& station)
{
    return (station.workstation.empty() ? "?" : station.workstation) + " #" + std::to_string(station.number);
}

// Leaves the body open, so each caller must close body and html itself. The meta refresh makes the
// browser load the page again after refreshSeconds, with no script.
std::string Head(int refreshSeconds, const std::string& title)
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" "
           "content=\"" +
           std::to_string(refreshSeconds) + "\"><title>" + Escaped(title) + "</title><style>" + kStyle +
           "</style></head><body>";
}

// Makes four cells named after key. With 45 of 50 first cycles passed, key "today-PC1-2" gives
// "today-PC1-2-first" with 45/50 and "today-PC1-2-fpy" with 90.0 %. The other two count units, not
// cycles, so a unit that passed on a later try can raise the yield but not the first-pass yield.
// The order must match the table headings of the sections that call it.
std::string YieldCells(const std::string& key, const YieldFigures& y)
{
    return Figure(key + "-first", std::to_string(y.firstPassed) + "/" + std::to_string(y.firstCycles)) +
           Figure(key + "-fpy", Percent(y.firstPassed, y.firstCycles)) +
           Figure(key + "-final", std::to_string(y.unitsPassed) + "/" + std::to_string(y.units)) +
           Figure(key + "-yield", Percent(y.unitsPassed, y.units));
}

// The chart's counterpart of Percent: no value when nothing was counted, so that a station without
// cycles is not taken for one at 0 percent.
std::optional<double> PercentOf(long long part, long long whole)
{
    if (whole <= 0) return std::nullopt;
    return 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// Fills the chart and the table in one pass, so both list the stations in the same order. The
// title goes into the heading as it is and must be plain literal text; period only keeps the
// figure names of today and of the week apart.
std::string YieldSection(const std::string& product, const char* period, const char* title,
                         const std::vector<StationYield>& yields)
{
    std::vector<BarGroup> groups;
    std::string rows;
    for (const StationYield& s : yields) {
        // The two values stand in the order of the series names given to PercentBarChart below,
        // first pass and then yield.
        groups.push_back(
            {StationName(s.station),
             {PercentOf(s.yield.firstPassed, s.yield.firstCycles), PercentOf(s.yield.unitsPassed, s.yield.units)}});
        // The key does not hold the product, since the section round it carries data-product.
        const std::string key =
            std::string(period) + "-" + s.station.workstation + "-" + std::to_string(s.station.number);
        rows += "<tr>" + Cell(StationName(s.station)) + YieldCells(key, s.yield) + "</tr>";
    }
    return "<div><h3>" + std::string(title) + "</h3>" +
           PercentBarChart(product + ": " + title, {"first pass", "yield"}, groups) +
           "<table><tr><th>Station</th><th>First pass</th><th>First-pass yield</th><th>Passed</th><th>Yield</th></tr>" +
           rows + "</table></div>";
}

std::string PoolSection(const PoolFigures& pool)
{
    return "<table class=\"pool\"><tr><th>Free</th><th>Taken</th><th>Produced</th><th>In use already</th>"
           "<th>Written in 24 h</th><th>Days left</th></tr><tr>" +
           Figure("pool-free", std::to_string(pool.free)) + Figure("pool-taken", std::to_string(pool.taken)) +
           Figure("pool-produced", std::to_string(pool.produced)) + Figure("pool-inuse", std::to_string(pool.inUse)) +
           Figure("pool-lastday", std::to_string(pool.producedLastDay)) + Figure("pool-days", DaysLeft(pool)) +
           "</tr></table>";
}

// Without hours even the heading is left out. The hour comes as text such as "08", shown as 08:00
// and used bare in the figure name, as in "hour-PC1-2-08-first".
std::string HourSection(const std::vector<HourYield>& hours)
{
    if (hours.empty()) return "";
    std::string rows;
    for (const HourYield& h : hours)
        rows += "<tr>" + Cell(StationName(h.station)) + Cell(h.hour + ":00") +
                YieldCells("hour-" + h.station.workstation + "-" + std::to_string(h.station.number) + "-" + h.hour,
                           h.yield) +
                "</tr>";
    return "<h3>Today by hour</h3><table><tr><th>Station</th><th>Hour</th><th>First pass</th><th>First-pass "
           "yield</th><th>Passed</th><th>Yield</th></tr>" +
           rows + "</table>";
}

// The bars show the seven-day count only, while the table has today's count beside it. A failure
// without an error number gets "-" in its bar label, so that the step does not stand alone there.
std::string FailureSection(const std::string& product, const std::vector<FailureCount>& failures)
{
    std::vector<std::pair<std::string, long long>> bars;
    std::string rows;
    for (const FailureCount& f : failures) {
        // The label cut to its first 40 characters, never inside one.
        bars.emplace_back(ColumnText((f.errorNumber.empty() ? "-" : f.errorNumber) + "  " + f.step, 40), f.week);
        rows += "<tr>" + Cell(f.errorNumber) + Cell(f.step) +
                Figure("fail-today-" + f.errorNumber, std::to_string(f.today)) +
                Figure("fail-week-" + f.errorNumber, std::to_string(f.week)) + "</tr>";
    }
    return "<div><h3>Failures by error number</h3>" +
           CountBarChart(product + ": failed cycles of the last 7 days", bars) +
           "<table><tr><th>Error number</th><th>A failing step</th><th>Today</th><th>7 days</th></tr>" + rows +
           "</table></div>";
}

std::string MeasurementSection(const std::string& product, const std::vector<MeasurementPoint>& points)
{
    // One chart per measured quantity, its points oldest first, its limits those of the newest.
    std::map<std::string, std::vector<const MeasurementPoint*>> byName;
    // The map keeps pointers into points, so the vector must outlive it and stay unchanged, as it
    // does during this call. The points must come newest first, because the order within each name
    // is kept and relied on below.
    for (const MeasurementPoint& p : points) byName[p.name].push_back(&p);
    std::string charts;
    for (const auto& [name, newestFirst] : byName) {
        std::vector<ScatterPoint> scatter;
        // Walks backwards to get the oldest point first. A point without a value gets no dot but
        // still counts in the chart's title: ten points with one empty give "last 10" and nine
        // dots.
        for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
            if ((*it)->value)
                scatter.push_back(
                    {*(*it)->value, (*it)->passed, (*it)->time + ": " + Fixed(*(*it)->value, 3) + " " + (*it)->unit});
        // The front always exists, since a name enters the map only together with its first point.
        const MeasurementPoint& newest = *newestFirst.front();
        charts += ScatterChart(product + ": " + name + " (last " + std::to_string(newestFirst.size()) + ")",
                               newest.unit, scatter, newest.low, newest.high);
    }
    if (charts.empty()) return "";
    return "<h3>Measured currents of the last cycles against their limits</h3><div class=\"charts\">" + charts +
           "</div>";
}

// One table covers all products, so its figure names carry the product too. The number of idle
// rows is put on the table as data-idle, where a reader of the page can find it without counting.
std::string StationsSection(const LineView& view)
{
    std::string rows;
    int idle = 0;
    for (const ProductView& product : view.products)
        for (const StationActivity& s : product.stations) {
            const StationState state = StationStateAt(s.lastEnd, view.now);
            idle += state == StationState::kIdle ? 1 : 0;
            const std::string cls = state == StationState::kIdle         ? "idle"
                                    : state == StationState::kClockAhead ? "clock-ahead"
                                                                         : "running";
            // shown may point into cls, so cls must live until the row is built. Only the
            // clock-ahead state has a wording of its own, because its class name needs a hyphen.
            const char* shown = state == StationState::kClockAhead ? "clock ahead" : cls.c_str();
            rows += "<tr>" + Cell(product.name) + Cell(StationName(s.station)) + Cell(s.lastEnd) +
                    Figure("cycles-today-" + product.name + "-" + s.station.workstation + "-" +
                               std::to_string(s.station.number),
                           std::to_string(s.cyclesToday)) +
                    "<td class=\"" + cls + "\" data-state=\"" + cls + "\">" + shown + "</td></tr>";
        }
    if (rows.empty()) return "<h2>Stations</h2><p>No station finished a cycle in the last 7 days.</p>";
    return "<h2>Stations</h2><table id=\"stations\" data-idle=\"" + std::to_string(idle) +
           "\"><tr><th>Product</th><th>Station</th><th>Last cycle ended</th><th>Cycles today</th><th>State</th></tr>" +
           rows + "</table>";
}

// The heading names the limit kLastCycles, while data-rows holds the number of rows really there,
// which is smaller when fewer cycles are given. Failed cycles get the class that colours the row.
std::string LastCyclesSection(const std::vector<CycleRow>& cycles)
{
    std::string rows;
    for (const CycleRow& c : cycles)
        rows += std::string("<tr") + (c.passed ? "" : " class=\"fail\"") + ">" + Cell(c.end) + Cell(c.product) +
                Cell(StationName(c.station)) + Cell(c.serialNumber) + Cell(c.meid) + Cell(c.passed ? "PASS" : "FAIL") +
                Cell(c.failStep) + Cell(c.errorNumber) + "</tr>";
    return "<h2>Last " + std::to_string(kLastCycles) + " cycles</h2><table id=\"last-cycles\" data-rows=\"" +
           std::to_string(cycles.size()) +
           "\"><tr><th>Ended</th><th>Product</th><th>Station</th><th>Serial number</th><th>MEID</th><th>Result</th>"
           "<th>Failing step</th><th>Error number</th></tr>" +
           rows + "</table>";
}

} // namespace

// Reads "YYYY-MM-DD hh:mm:ss", 19 characters with a space or a T in the middle, and an optional
// fraction after it. Any other text gives no value. The weekday and the day of the year are not
// filled in.
std::optional<std::tm> DatabaseTime(const std::string& text)
{
    if (text.size() < 19) return std::nullopt;
    // from_chars stops early at a character that is no digit and accepts a leading minus, so both
    // the end and the first character are checked: "8:" and "-5" are refused as two-digit numbers.
    // The size check above keeps the last field, characters 17 and 18, inside the text.
    const auto number = [&](std::size_t at, std::size_t digits, int& value) {
        const char* begin = text.data() + at;
        const auto [end, error] = std::from_chars(begin, begin + digits, value);
        return error == std::errc() && end == begin + digits && (*begin >= '0' && *begin <= '9');
    };
    std::tm time{};
    int year = 0, month = 0;
    const bool ok = number(0, 4, year) && text[4] == '-' && number(5, 2, month) && text[7] == '-' &&
                    number(8, 2, time.tm_mday) && (text[10] == ' ' || text[10] == 'T') && number(11, 2, time.tm_hour) &&
                    text[13] == ':' && number(14, 2, time.tm_min) && text[16] == ':' && number(17, 2, time.tm_sec);
    // Negative values need no test, as number refuses a minus. Second 60 is let through, as
    // std::tm allows it for a leap second.
    if (!ok || month < 1 || month > 12 || time.tm_mday < 1 || time.tm_mday > 31 || time.tm_hour > 23 ||
        time.tm_min > 59 || time.tm_sec > 60)
        return std::nullopt;
    // A fraction must be a point followed by digits only, and it is dropped: 30.987 seconds count
    // as 30.
    if (text.size() > 19 && text[19] != '.') return std::nullopt;
    for (std::size_t i = 20; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // std::tm counts years from 1900 and months from 0.
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    // Leaves it to mktime to find out whether summer time applies, as the text does not say.
    time.tm_isdst = -1;
    return time;
}

// An end that cannot be read, or an empty one, counts as idle. Otherwise the age decides: exactly
// kIdleSeconds is already idle, and an end in the future is still running as long as it leads by
// no more than kClockAheadSeconds, which allows for small differences between clocks.
StationState StationStateAt(const std::string& lastEnd, const std::tm& now)
{
    std::optional<std::tm> end = DatabaseTime(lastEnd);
    if (!end) return StationState::kIdle;
    // mktime rewrites its argument, so it works on a copy of the caller's now.
    std::tm current = now;
    current.tm_isdst = -1;
    // Both times are taken as local time of this process, so the database must hold times of the
    // same zone, or each age is off by the difference.
    const double since = std::difftime(std::mktime(&current), std::mktime(&*end));
    if (since < -kClockAheadSeconds) return StationState::kClockAhead;
    return since >= kIdleSeconds ? StationState::kIdle : StationState::kRunning;
}

// Divides the free MEIDs by those written in the last day: 1200 free at 500 a day give "2.4". The
// casts matter, as whole numbers would give 2. Without any written there is no rate, so the answer
// is "-".
std::string DaysLeft(const PoolFigures& pool)
{
    if (pool.producedLastDay <= 0) return "-";
    return Fixed(static_cast<double>(pool.free) / static_cast<double>(pool.producedLastDay), 1);
}

// An error does not stop the page: it is shown at the top, and the figures that are there follow.
// Each product shows what it has, so a pool without cycles gives only the pool table, and cycles
// without a pool give only the cycle parts.
std::string LinePage(const LineView& view, int refreshSeconds)
{
    std::string page = Head(refreshSeconds, "MEID line monitor");
    page += "<h1>MEID line <span class=\"when\" id=\"as-of\">as of " + IsoTime(view.now) + "</span></h1>";
    if (!view.error.empty())
        page += "<p class=\"error\" id=\"error\">Some figures are missing: " + Escaped(view.error) + "</p>";
    if (view.products.empty()) page += "<p>The database holds no product's pool or cycles yet.</p>";
    page += StationsSection(view);
    for (const ProductView& product : view.products) {
        page += "<section class=\"product\" data-product=\"" + Escaped(product.name) + "\"><h2>Product " +
                Escaped(product.name) + "</h2>";
        if (product.pool) page += "<h3>MEID pool</h3>" + PoolSection(*product.pool);
        if (product.hasCycles) {
            page += "<div class=\"charts\">" + YieldSection(product.name, "today", "Yield today", product.today) +
                    YieldSection(product.name, "week", "Yield of the last 7 days", product.week) + "</div>";
            // The week's figures may be older than the rest of the page, so the reader is told
            // when they were counted. The interval is a whole division: 600 seconds give 10
            // minutes.
            if (!product.weekAsOf.empty())
                page += "<p class=\"when\">The last 7 days as counted at " + Escaped(product.weekAsOf) + " (every " +
                        std::to_string(kWeekSeconds / 60) + " minutes); today's figures at every page.</p>";
            page += HourSection(product.hours);
            page += FailureSection(product.name, product.failures);
            page += MeasurementSection(product.name, product.measurements);
        }
        page += "</section>";
    }
    page += LastCyclesSection(view.lastCycles);
    return page + "</body></html>\n";
}

// Shows the reason alone, for when there is no view to draw. The head still refreshes, so an open
// browser returns to the figures by itself once they can be had, and the id "error" is the same as
// on the full page.
std::string ErrorPage(const std::string& why, const std::tm& now, int refreshSeconds)
{
    return Head(refreshSeconds, "MEID line monitor") + "<h1>MEID line <span class=\"when\">as of " + IsoTime(now) +
           "</span></h1><p class=\"error\" id=\"error\">" + Escaped(why) + "</p></body></html>\n";
}
