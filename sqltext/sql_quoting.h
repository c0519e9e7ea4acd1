// Identifiers and literals in the text of a statement, so that no name or value can
// change what the statement does: an identifier is quoted as its dialect quotes one, a
// text is a string literal with its single quotes doubled, and a date and time is a
// literal that the server reads one way whatever its own, the database's or the login's
// date style and language. Pure functions over text.
#pragma once

#include "sql_dialect.h"

#include <ctime>
#include <string>
#include <string_view>

// SQL Server: [name] with ] doubled; PostgreSQL and SQLite: "name" with " doubled (SQLite
// reads no doubled bracket inside [ ]).
std::string QuoteIdentifier(Dialect dialect, std::string_view name);

// 'text' with every single quote doubled.
std::string TextLiteral(std::string_view text);

// ISO 'YYYY-MM-DD HH:MM:SS', with a T for its time on SQL Server (whose datetime reads the
// date of the blank form by its DATEFORMAT).
std::string DatetimeLiteral(Dialect dialect, const std::tm& time);
