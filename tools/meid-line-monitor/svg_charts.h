// The monitor's charts as SVG text, drawn by the server: grouped bars of percentages and a
// scatter of measured values against their limit lines. Every label is escaped. Pure
// functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

// One group of bars (a station), each bar a percentage or none (no cycles to count).
struct BarGroup {
    std::string label;
    std::vector<std::optional<double>> percents;
};

// Bars of 0 to 100 % per group, one colour per series (series names the legend), titled.
std::string PercentBarChart(const std::string& title, const std::vector<std::string>& series,
                            const std::vector<BarGroup>& groups);

// Horizontal bars of counts, one per label, each label whole to the left of its bar.
std::string CountBarChart(const std::string& title, const std::vector<std::pair<std::string, long long>>& bars);

struct ScatterPoint {
    double value = 0;
    bool passed = false;
    std::string label; // its tooltip
};

// The points from the oldest (left) to the newest, with the limit lines low and high where
// given, the values in unit.
std::string ScatterChart(const std::string& title, const std::string& unit, const std::vector<ScatterPoint>& points,
                         std::optional<double> low, std::optional<double> high);
