// Arbitrary database cells into the line monitor's page: whatever the rows hold, they are
// read as figures without a fault, and the page holds no element or attribute made of
// them: only the page's own markup remains.
#include "input_parts.h"
#include "line_page.h"
#include "line_queries.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The parts as rows of columns cells; an empty part is NULL.
ResultRows Rows(const std::vector<std::string>& parts, std::size_t columns)
{
    ResultRows rows;
    for (std::size_t i = 0; i + columns <= parts.size(); i += columns) {
        std::vector<std::optional<std::string>> row;
        for (std::size_t c = 0; c < columns; ++c)
            row.push_back(parts[i + c].empty() ? std::nullopt : std::optional<std::string>(parts[i + c]));
        rows.push_back(std::move(row));
    }
    return rows;
}

// True when some tag of the page carries an attribute whose name begins with "on", that
// is an event handler: the page's own markup has none, so one can only come from a cell
// that broke out of its quoted value. Text inside a quoted value is a value, whatever it says.
bool HasEventAttribute(std::string_view page)
{
    bool inTag = false;
    bool inValue = false;
    for (std::size_t i = 0; i < page.size(); ++i) {
        const char c = page[i];
        if (inValue) {
            inValue = c != '"';
        } else if (!inTag) {
            inTag = c == '<';
        } else if (c == '>') {
            inTag = false;
        } else if (c == '"') {
            inValue = true;
        } else if ((c == ' ' || c == '\t' || c == '\n' || c == '/') && page.substr(i + 1, 2) == "on") {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> parts = Parts(std::string_view(reinterpret_cast<const char*>(data), size));
    LineView view;
    view.now = *DatabaseTime("2026-03-02 10:00:00");
    for (const std::string& part : parts) {
        if (const auto time = DatabaseTime(part)) Check(time->tm_mon >= 0 && time->tm_mon < 12);
        StationStateAt(part, view.now);
    }
    ProductView product;
    product.name = parts.front();
    product.hasCycles = true;
    product.pool = PoolOfRows(Rows(parts, 4));
    product.today = StationYieldsOfRows(Rows(parts, 6));
    product.week = product.today;
    product.hours = HourYieldsOfRows(Rows(parts, 7));
    product.failures = FailuresOfRows(Rows(parts, 3), Rows(parts, 4));
    product.measurements = MeasurementsOfRows(Rows(parts, 7));
    product.stations = ActivityOfRows(Rows(parts, 4), Rows(parts, 5));
    product.weekAsOf = parts.front();
    view.lastCycles = CyclesOfRows(product.name, Rows(parts, 8));
    view.products.push_back(std::move(product));
    view.error = parts.back();
    const std::string page = LinePage(view, 30);
    for (const char* foreign : {"<script", "<img", "<iframe", "<a ", "<style>x"})
        Check(page.find(foreign) == std::string::npos);
    Check(!HasEventAttribute(page));
    Check(page.size() > 8 && page.compare(page.size() - 8, 8, "</html>\n") == 0);
    return 0;
}
