// The monitor's charts; see svg_charts.h.
#include "svg_charts.h"

#include "html_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The charts pick a colour by the series index modulo 4, so that number must change with the
// length of this list; a fifth series takes the first colour again.
const char* const kSeriesColours[] = {"#2a7ab0", "#3a9a4a", "#c08020", "#8a4ab0"};

std::string Number(double value)
{
    return Fixed(value, 1);
}

// Leaves the svg element open: each chart appends its shapes and must add the closing tag on every
// return path.
std::string Open(double width, double height, const std::string& title)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" width=\"" + Number(width) + "\" height=\"" +
           Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " + Number(height) + "\" role=\"img\"><title>" +
           Escaped(title) + "</title><text x=\"8\" y=\"16\" class=\"chart-title\">" + Escaped(title) + "</text>";
}

std::string Text(double x, double y, const std::string& text, const char* anchor = "start")
{
    return "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" text-anchor=\"" + anchor + "\">" + Escaped(text) +
           "</text>";
}

std::string Line(double x1, double y1, double x2, double y2, const std::string& cls)
{
    return "<line x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) + "\" x2=\"" + Number(x2) + "\" y2=\"" + Number(y2) +
           "\" class=\"" + cls + "\"/>";
}

// The tip becomes a title child, which browsers show as a tooltip. The fill is inserted without
// escaping, so it must be a fixed colour and not outside text.
std::string Rect(double x, double y, double w, double h, const std::string& fill, const std::string& tip)
{
    return "<rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(w) + "\" height=\"" + Number(h) +
           "\" fill=\"" + fill + "\"><title>" + Escaped(tip) + "</title></rect>";
}

// A vertical axis over lo..hi at round steps (1, 2, 2.5 or 5 times a power of ten), some
// four to six of them, as a person reads a chart: 0, 25, 50, 75, 100 rather than 1, 28, 55, 82.
struct Axis {
    double lo = 0;
    double step = 0;
    int steps = 0;
    int digits = 0; // after the point, as the step needs
};

Axis RoundAxis(double lo, double hi)
{
    const double raw = (hi - lo) / 5;
    // Written as a negated comparison so that NaN is caught along with zero and negative ranges,
    // before the logarithm is taken.
    if (!(raw > 0) || !std::isfinite(raw)) return {lo, (hi - lo) / 4, 4, 3};
    double exponent = std::floor(std::log10(raw));
    double power = std::pow(10.0, exponent);
    double factor = 0;
    for (const double f : {1.0, 2.0, 2.5, 5.0}) {
        if (power * f >= raw) {
            factor = f;
            break;
        }
    }
    // Reached when the fifth is more than five times its power: 70 lies above 50, so the step
    // becomes 100. The exponent moves too, as the digits are worked out from it.
    if (factor == 0) { // ten times the power: the next power
        factor = 1;
        exponent += 1;
        power *= 10;
    }
    const double step = power * factor;
    // Rounds down to a multiple of the step, so the axis may begin below lo but not above it.
    const double first = std::floor(lo / step) * step;
    // The small subtraction keeps a rounding error, such as 5.0000000001 steps, from adding an
    // empty sixth one.
    const int steps = static_cast<int>(std::ceil((hi - first) / step - 1e-9));
    // A step of 0.2 has exponent -1 and needs one digit; 0.25 has the same exponent and needs one
    // more. Steps of 1 and above come out as zero digits, or one for 2.5.
    const int digits = static_cast<int>(std::clamp(-exponent + (factor == 2.5 ? 1 : 0), 0.0, 6.0));
    return {first, step, std::clamp(steps, 1, 10), digits};
}

// A limit as it was set: its own digits, not the axis's.
std::string LimitValue(double value)
{
    // Without a precision, to_chars gives the shortest text that reads back as the same value, so
    // 0.1 stays "0.1". It writes no terminator, hence the string built up to end.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : "-";
}

// About the width of text in the charts' 11 px font: a wide character (CJK) takes about
// twice that of a Latin one.
double TextWidth(const std::string& text)
{
    // Only the first byte of each UTF-8 character adds width. Continuation bytes, 0x80 to 0xBF,
    // match no branch, so a character of three bytes counts once.
    double width = 0;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) width += 6.5;
        else if (u >= 0xE0) width += 11.5; // the lead byte of a character of three or four bytes
        else if (u >= 0xC0) width += 7;
    }
    return width;
}

} // namespace

std::string PercentBarChart(const std::string& title, const std::vector<std::string>& series,
                            const std::vector<BarGroup>& groups)
{
    const double left = 44, top = 46, plotHeight = 140, bar = 18, gap = 24;
    // Two series give groups of 2 * 18 + 24 = 60, so five groups need 44 + 16 + 300 = 360 units;
    // fewer groups fall back to the least width of 320.
    const double groupWidth = bar * static_cast<double>(std::max<std::size_t>(series.size(), 1)) + gap;
    const double width = std::max(320.0, left + 16 + groupWidth * static_cast<double>(groups.size()));
    const double height = top + plotHeight + 44;
    std::string svg = Open(width, height, title);
    for (std::size_t s = 0; s < series.size(); ++s) {
        const double x = 8 + 90 * static_cast<double>(s);
        svg += Rect(x, 23, 10, 10, kSeriesColours[s % 4], series[s]) + Text(x + 14, 32, series[s]);
    }
    for (int tick = 0; tick <= 100; tick += 25) {
        // SVG counts y downwards, so 100 % is at the top edge of the plot and 0 % at top +
        // plotHeight.
        const double y = top + plotHeight * (1 - tick / 100.0);
        svg += Line(left, y, width - 8, y, tick == 0 ? "axis" : "grid") +
               Text(left - 4, y + 4, std::to_string(tick) + "%", "end");
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const double x0 = left + gap / 2 + groupWidth * static_cast<double>(g);
        // Bounded by both lists, so a group with fewer or more values than there are series names
        // reads past neither.
        for (std::size_t s = 0; s < groups[g].percents.size() && s < series.size(); ++s) {
            const auto& percent = groups[g].percents[s];
            const double x = x0 + bar * static_cast<double>(s);
            // A dash on the base line keeps "nothing counted" apart from a true 0 %, whose bar has
            // no height.
            if (!percent) {
                svg += Text(x + bar / 2, top + plotHeight - 4, "-", "middle");
                continue;
            }
            const double p = std::clamp(*percent, 0.0, 100.0);
            // For 70 % the height is 98 and the bar starts at 46 + 140 - 98 = 88. It is drawn two
            // units narrower than its slot, which parts it from its neighbour.
            const double h = plotHeight * p / 100;
            svg += Rect(x, top + plotHeight - h, bar - 2, h, kSeriesColours[s % 4],
                        groups[g].label + ": " + series[s] + " " + Fixed(p, 1) + " %");
        }
        svg += Text(x0 + (groupWidth - gap) / 2, top + plotHeight + 16, groups[g].label, "middle");
    }
    if (groups.empty()) svg += Text(left + 8, top + plotHeight / 2, "no cycles");
    return svg + "</svg>";
}

std::string CountBarChart(const std::string& title, const std::vector<std::pair<std::string, long long>>& bars)
{
    // The labels stand whole to the left of their bars.
    double left = 120;
    for (const auto& [label, count] : bars) left = std::max(left, TextWidth(label) + 14);
    const double top = 28, row = 20, plotWidth = 260;
    // Room for one row is kept even without bars, for the "no failures" text.
    const double height = top + row * static_cast<double>(std::max<std::size_t>(bars.size(), 1)) + 12;
    std::string svg = Open(left + plotWidth + 60, height, title);
    // Starting at 1 avoids a division by zero when all counts are zero.
    long long most = 1;
    for (const auto& [label, count] : bars) most = std::max(most, count);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double y = top + row * static_cast<double>(i);
        // The largest count fills the plot width: beside a count of 10, a count of 4 gets 104 of
        // 260. The bar is drawn at least one unit wide, so a zero still shows.
        const double w = plotWidth * static_cast<double>(std::max(bars[i].second, 0LL)) / static_cast<double>(most);
        svg += Text(left - 6, y + 13, bars[i].first, "end") +
               Rect(left, y + 2, std::max(w, 1.0), row - 6, "#c04040", bars[i].first) +
               Text(left + w + 4, y + 13, std::to_string(bars[i].second));
    }
    if (bars.empty()) svg += Text(left, top + 13, "no failures");
    return svg + "</svg>";
}

std::string ScatterChart(const std::string& title, const std::string& unit, const std::vector<ScatterPoint>& points,
                         std::optional<double> low, std::optional<double> high)
{
    const double left = 64, top = 28, plotWidth = 420, plotHeight = 160;
    const double width = left + plotWidth + 90, height = top + plotHeight + 30;
    std::string svg = Open(width, height, title);
    // The range starts inside out; if no finite value is taken it stays so, and lo > hi then means
    // there is nothing to draw.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    const auto take = [&](double v) {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    for (const ScatterPoint& p : points) take(p.value);
    // The limits widen the range as the points do, so their lines fall inside the plot even when
    // the measured values are far from them.
    if (low) take(*low);
    if (high) take(*high);
    if (lo > hi) {
        svg += Text(left, top + plotHeight / 2, "no measurements");
        return svg + "</svg>";
    }
    // With a single distinct value there is no spread to take a tenth of, so a tenth of the value
    // is used, but at least 1. A lone 50 gives 45 to 55, which RoundAxis turns into 44 to 56 in
    // steps of 2.
    const double margin = hi > lo ? (hi - lo) * 0.1 : std::max(std::fabs(hi) * 0.1, 1.0);
    // Currents of one sign keep the axis on their side of zero.
    const Axis axis = RoundAxis(lo >= 0 ? std::max(lo - margin, 0.0) : lo - margin,
                                hi <= 0 ? std::min(hi + margin, 0.0) : hi + margin);
    // The rounded ends replace the measured ones before y is first called; y reads both by
    // reference, so points, grid and limits share one scale.
    lo = axis.lo;
    hi = axis.lo + axis.step * axis.steps;
    const auto y = [&](double v) { return top + plotHeight * (hi - v) / (hi - lo); };
    for (int tick = 0; tick <= axis.steps; ++tick) {
        const double v = axis.lo + axis.step * tick;
        svg += Line(left, y(v), left + plotWidth, y(v), tick == 0 ? "axis" : "grid") +
               Text(left - 4, y(v) + 4, Fixed(v, axis.digits), "end");
    }
    svg += Text(8, top + plotHeight + 24, unit);
    const auto limit = [&](std::optional<double> value, const char* name) {
        if (!value || !std::isfinite(*value)) return;
        svg += Line(left, y(*value), left + plotWidth, y(*value), "limit") +
               Text(left + plotWidth + 4, y(*value) + 4, std::string(name) + " " + LimitValue(*value));
    };
    limit(low, "low");
    limit(high, "high");
    // The points span the width with one interval fewer than there are points; a lone point would
    // divide by zero and is put in the middle below.
    const double step = points.size() > 1 ? plotWidth / static_cast<double>(points.size() - 1) : 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ScatterPoint& p = points[i];
        // A value that is not finite is left out but keeps its place, because x comes from the
        // index; the other points do not close the gap.
        if (!std::isfinite(p.value)) continue;
        const double x = points.size() > 1 ? left + step * static_cast<double>(i) : left + plotWidth / 2;
        svg += "<circle cx=\"" + Number(x) + "\" cy=\"" + Number(y(p.value)) + "\" r=\"3\" class=\"" +
               (p.passed ? "pass" : "fail") + "\"><title>" + Escaped(p.label) + "</title></circle>";
    }
    return svg + "</svg>";
}
