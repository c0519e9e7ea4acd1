// Causes and remedies: for every FAIL row and message box an operator can meet, one line
// that says what went wrong and what to do next, in English and Chinese. The cycle shows
// the line of its failure under the verdict; a box shown between cycles shows its own.
// The choice is made from what the operator saw (the first FAIL row, the boxes) and what
// the station knows of its instruments, over texts only.
#pragma once

#include "row_texts.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class Cause {
    None,
    EntryNotMeid,
    EntryNotMeidWithCheckDigit,
    SupplySilent,
    SupplyNoReading,
    OffCurrentOutside,
    PowerOnCurrentOutside,
    PortNotOpened,
    HandsetSilent,
    HandsetRefusesDiagnostics,
    WrongModel,
    WrongSoftware,
    SerialNumberInvalid,
    HandsetNotRead,
    WrongMode,
    EarlierStationMissing,
    SpcRefused,
    MeidNotWritten,
    MeidUsed,
    OtherMeidInHandset,
    StoreUnusable,
    PoolEmpty,
    DatabaseUnreachable,
    DatabaseRefused,
    SnRecordedElsewhere,
    MeidRecordedElsewhere,
    RecordsDisagree,
    PrinterMissing,
    PrinterFailed,
    LabelTemplateUnusable,
    NoDatabaseConnection,
    ResultFileUnwritable,
    CounterFileUnwritable,
    SupplyUnreachable,
    SettingsUnreadable,
    PanelFileUnusable,
};

// What a cause's line names: its one %s is filled with this value of CauseFacts.
enum class CauseValue { None, Supply, Product, Printer, Port, Model, Software, Store };

struct CauseText {
    Cause cause;
    CauseValue value;
    const char* english;
    const char* chinese;
};

// Every cause but None, in the order of Cause.
std::span<const CauseText> CauseTexts();

// What the station knows when it words a cause.
struct CauseFacts {
    std::string supply;   // the supply's GPIB name, "GPIB0::5"
    std::string product;  // the product in use
    std::string printer;  // the label printer as the settings name it
    std::string port;     // the handset's diagnostic port
    std::string model;    // ModelName
    std::string software; // SoftwareVersion
    std::string store;    // the local MEID store folder
};

// The line of a cause in the language asked for, its value filled in; empty for None.
std::string CauseLine(Cause cause, const CauseFacts& facts, bool english);

struct BoxSeen {
    std::string title;
    std::string text;
};

// What the cycle saw.
struct CycleFailure {
    std::string failRow;          // text of the cycle's first FAIL row; empty when none
    std::vector<BoxSeen> boxes;   // the boxes shown during the cycle, in order
    bool supplySilent = false;    // a supply operation went unanswered
    bool supplyNoReading = false; // the supply answered a reading that is no number
    bool printerMissing = false;  // the label printer names no CUPS queue
    int meidLength = 14;          // MEIDlenth
};

// The cause of a failed cycle: the supply first (a supply that fails shows up as a current
// row), then the first FAIL row, then the last box that has a cause; None when nothing has.
Cause CauseOfCycle(const CycleFailure& failure);

// The cause of a box; None for a box that says all itself.
Cause CauseOfBox(std::string_view title, std::string_view text);

// The row of the table whose text, in either language and with its error number, the
// given text is; of two that fit, the one with more words of its own, and of two that read
// the same the first.
std::optional<Row> RowOfText(std::string_view text);
