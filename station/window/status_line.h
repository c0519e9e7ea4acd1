// The status line at the foot of the main window and the cause line under the verdict:
// what the station does now or what the operator is to do next, in the language of the
// settings, and the cause and remedy of the last failure.
#pragma once

#include <string>

enum class Status {
    Ready,             // between cycles: what to do next, by the write mode
    StartIgnored,      // a start command during a cycle
    ScanCleared,       // text scanned during a cycle, cleared
    Powering,          // value: the supply
    OffCurrent,        // value: the supply
    PowerOnCurrent,    // value: the supply
    PowerOnDelay,      // value: the seconds
    ConnectingHandset, // value: the port
    CheckingHandset,
    Writing,
    Storing,
    LabelPrinted,    // value: the printer
    LabelNotPrinted, // value: why
};

// The status's text in the language asked for, its value filled in.
std::string StatusText(Status status, const std::string& value, bool english);

// Shows the status in the status line, in the language of the settings.
void ShowStatus(Status status, const std::string& value = {});

// Shows a cause line under the verdict; empty clears it.
void ShowCauseLine(const std::string& line);
