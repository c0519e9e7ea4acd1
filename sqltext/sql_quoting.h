// Identifiers and literals in the text of a statement, so that no name or value can
// change what the statement does: an identifier is quoted as its dialect quotes one, a
// text is a string literal with its single quotes doubled, and a date and time is a
// literal that the server reads one way whatever its own, the database's or the login's
// date style and language. Pure functions over text.
#pragma once

#include "sql_dialect.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// SQL Server: [name] with ] doubled; PostgreSQL and SQLite: "name" with " doubled (SQLite
// reads no doubled bracket inside [ ]).
std::string QuoteIdentifier(Dialect dialect, std::string_view name);

// 'text' with every single quote doubled.
std::string TextLiteral(std::string_view text);

// ISO 'YYYY-MM-DD HH:MM:SS', with a T for its time on SQL Server (whose datetime reads the
// date of the blank form by its DATEFORMAT).
std::string DatetimeLiteral(Dialect dialect, const std::tm& time);

// A statement whose values travel apart from its text: one for each ? marker, in order (no
// value is NULL), so that the text stays the same from one row to the next and the server
// prepares it once.
struct ValuedStatement {
    std::string text;
    std::vector<std::optional<std::string>> values;
    bool operator==(const ValuedStatement&) const = default;
};

// The text of DatetimeLiteral without its quotes, as the value of a marker.
std::string DatetimeText(Dialect dialect, const std::tm& time);

// A marker for a DatetimeText value that reads as a date and time: PostgreSQL is told the
// type, which reads the ISO form one way whatever its DateStyle; the others take it as
// the column's.
std::string DatetimeMarker(Dialect dialect);

// DatetimeLiteral typed as a date and time in the same way, where a SELECT list would
// leave it text.
std::string TypedDatetimeLiteral(Dialect dialect, const std::tm& time);
