// The rule for a product's name, one for the station, the SQL library and the line's
// tools: the name stands as a folder and file names of the station, a section of its INI
// file, one word of cfg.cfg, and inside the names of the product's tables, whose M_Project
// columns hold 31 characters. Pure functions without state.
#pragma once

#include <string>
#include <string_view>

// The longest product name the production tables hold whole.
constexpr std::size_t kMaxProductName = 31;

// Empty when name can be a product's name; otherwise what is wrong with it, as a clause
// ("has 40 characters, more than 31"). A name is 1 to 31 printable ASCII characters, none
// of them a blank, '[' or ']' (an INI section's brackets) or '/' or '\' (a path's
// separators), and is not "." or "..".
std::string ProductNameProblem(std::string_view name);
