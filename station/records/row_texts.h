// The texts of the cycle's result rows: one table of every row with its English and
// Chinese text and the station's error number, used by every step and write mode. The
// Language setting (1 English, 0 Chinese) chooses the text. A row's values fill its
// printf conversions in order, and a row with an error number takes it after them.
#pragma once

#include "language.h"

#include <span>
#include <string>
#include <type_traits>

enum class Row {
    StartTesting,
    TestTime,
    CheckMeidFail,
    OffCurrentFail,
    OffCurrentPass,
    PowerOnCurrentFail,
    PowerOnCurrentPass,
    SearchingMobile,
    SetCommandCodeFail,
    ConnectMobileFail,
    SetModeIdFail,
    ReadSwVersionFail,
    CheckModelFail,
    CheckModelAndSwVersion,
    CheckSwVersionFail,
    CheckSwVersionPass,
    ReadSnFail,
    ReadSn,
    CheckSnFail,
    CheckModeFail,
    CheckMode,
    ReadProcessCtrlFail,
    CheckProcessCtrlFail,
    CheckProcessCtrl,
    CheckSpcFail,
    CheckSpc,
    WriteProcessCtrlFail,
    WriteProcessCtrl,
    BackupFail,
    ReadMeidFail,
    ReadBackMeidFail,
    MeidDuplicated,
    WriteMeidFail,
    WriteMeid,
    ReadMeid,
    MeidAlreadyExisted,
    MeidStoreFail,
    // Database writing: the allocated MEID and its label.
    AllocateMeidFail,
    ReadBackMeidDiffers,
    UpdateDatabaseFail,
    UpdateDatabaseError,
    UpdateDatabase,
    SnDuplicated,
    MeidDuplicatedInDatabase,
    QueryDatabaseFail,
    MeidCheckDuplication,
    SnCheckDuplicationFail,
    MeidCheckDuplicationFail,
    PrintLabelFail,
    PrintLabelPass,
    SubmitDatabaseFail,
    SubmitDatabase,
    // Database writing: the scanned MEID and the rework table.
    UpdateDatabaseScanned,
    MeidInHandset,
    ScannedMeidDuplicated,
    ScannedSnDuplicated,
    QueryDatabaseFailScanned,
    MeidInHandsetNoRecord,
    UpdateDatabaseRecorded,
    MeidNotMatch,
    SnNotMatch,
    QueryDatabaseFailWritten,
    ReworkFail,
    ReworkUpdated,
};

struct RowText {
    Row row;
    int errorNumber; // 0 for a row without one
    const char* english;
    const char* chinese;
};

// Every row, in the order of Row.
std::span<const RowText> RowTexts();

// printf-style formatting into a string; the format is checked at each call.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats a row's text from the table; its conversions were checked against the other
// language's by the table's test, the values' kinds are checked by RowTextIn.
std::string FormatRow(const char* format, ...);

// The row's text in English or Chinese, its values and error number filled in.
template <typename... Values>
std::string RowTextIn(bool english, Row row, Values... values)
{
    static_assert(((std::is_same_v<Values, int> || std::is_same_v<Values, double> ||
                    std::is_convertible_v<Values, const char*>)&&...),
                  "a row's values are int, double or text");
    const RowText& text = RowTexts()[static_cast<std::size_t>(row)];
    return FormatRow(english ? text.english : text.chinese, values..., text.errorNumber);
}

// The row's text in the language in force.
template <typename... Values>
std::string RowTextOf(Row row, Values... values)
{
    return RowTextIn(EnglishTexts(), row, values...);
}
