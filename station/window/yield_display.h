// The yield of the day beside the pass and fail counters: the product's first-pass yield
// (the handsets whose first cycle ever was today, and of them those that passed it) and
// its final yield (the handsets tested today, and of them those that passed today), as the
// line's cycle tables count them; "—" without them. The counters stay as they are.
#pragma once

#include <optional>
#include <string>

struct DayYield {
    int firstCycles = 0; // handsets whose first cycle was today
    int firstPassed = 0; // of them, the ones whose first cycle passed
    int units = 0;       // handsets tested today
    int unitsPassed = 0; // of them, the ones that passed today
};

// "FPY 92.3%  final 97.1%" ("直通 92.3%  最终 97.1%" in Chinese); a share of nothing "—".
std::string YieldText(const DayYield& yield, bool english);

// Shows the yield in the window's language, or "—" when there is none to show.
void ShowYield(const std::optional<DayYield>& yield, bool english);
