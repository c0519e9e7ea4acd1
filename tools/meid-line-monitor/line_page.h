// The monitor's page: the figures of a LineView as one HTML page with its SVG charts, which
// refreshes itself. Pure functions over the view.
#pragma once

#include "line_view.h"

#include <ctime>
#include <optional>
#include <string>

// The time of a database text "YYYY-MM-DD HH:MM:SS" (a fraction of a second or a T between
// date and time allowed, as servers deliver them); none for any other text.
std::optional<std::tm> DatabaseTime(const std::string& text);

// The state at now of a station whose last cycle ended at lastEnd: idle when it has not
// finished a cycle for kIdleSeconds (a text that is no time counts as idle), its clock
// ahead when that end lies more than kClockAheadSeconds after now, running otherwise.
enum class StationState { kRunning, kIdle, kClockAhead };
StationState StationStateAt(const std::string& lastEnd, const std::tm& now);

// The days the free MEIDs last at the rate of the last 24 hours (the MEIDs
// written by passed cycles), as text ("12.5"), "-" when
// none was produced in them.
std::string DaysLeft(const PoolFigures& pool);

// The whole page, refreshing itself every refreshSeconds.
std::string LinePage(const LineView& view, int refreshSeconds);

// A page saying the figures cannot be shown now, and why (refreshing itself as well).
std::string ErrorPage(const std::string& why, const std::tm& now, int refreshSeconds);
