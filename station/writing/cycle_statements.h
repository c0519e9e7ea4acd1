// The statements of the station's own tables of cycles, Cycles_<product> (one row a cycle,
// keyed by its id) and Measurements_<product> (one row a measured value, keyed by the
// cycle's id and the number of its step), made like the product's tables on each backend,
// with an index on the time and one on the serial number of each. Pure functions over
// text: every value of a row travels apart from the statement's text, bound to a marker
// typed where the server would read it as text (a time is the dialect's ISO text, a
// value that is no finite number is NULL), so that the text is the same for every cycle;
// a text is cut to its column's characters with each byte that is no UTF-8 or a control
// character a '?', and the product name enters only inside quoted identifiers. Each row is
// inserted only when its key is missing, so a cycle sent again adds nothing.
#pragma once

#include "cycle_json.h"
#include "sql_dialect.h"
#include "sql_quoting.h"

#include <ctime>
#include <string>
#include <vector>

// The statements that make both tables and their indexes where they are missing (an index
// added since a table was made is added to it).
std::vector<std::string> CycleTableStatements(Dialect dialect, const std::string& product);

// The statements that insert the record: its measurements first, then its cycle row, so
// that a cycle row is there only once the whole cycle is.
std::vector<ValuedStatement> CycleRowStatements(Dialect dialect, const CycleRecord& record);

// The handset of the cycle row named cycle in a query: its serial number, or the cycle
// itself when it has none.
std::string HandsetOfCycle(const std::string& cycle);

// Whether the cycle row named cycle of Cycles_<product> is its handset's first: no cycle
// of the same serial number started before it (or at the same millisecond with a lesser
// id). A cycle without a serial number is a first cycle.
std::string FirstCycleCondition(Dialect dialect, const std::string& product, const std::string& cycle);

// A condition for the library's block query (eight columns) whose result is one row of four
// counts in decimal, in its first four columns: the handsets whose first cycle of
// Cycles_<product> ended at or after since, those of them whose first cycle passed, the
// handsets with a cycle that ended since then, and those of them with a passed one. A
// handset is its serial number; a cycle without one is a handset of its own.
std::string DayYieldCondition(Dialect dialect, const std::string& product, const std::tm& since);

// text as a column of width characters takes it (see above).
std::string ColumnText(const std::string& text, std::size_t width);
