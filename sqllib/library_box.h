// The library's message boxes. Inside the station they are the station's own modal boxes:
// the station program exports the C function StationMessageBox(title, text), which the
// library finds in the process at each box without linking the station. A program without
// it (a line tool, a test) gets the box on standard error as "title: text".
#pragma once

#include <string>

void ShowMessageBox(const std::string& title, const std::string& text);

// A line for the station's log, through the C function StationLogLine(kind, text) that the
// station program exports; nothing in a program without it.
void LogToStation(const std::string& text);
