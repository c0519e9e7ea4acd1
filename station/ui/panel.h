// The panel layer: the station's windows as panels and numbered controls. A panel comes
// from a Qt Designer file; every control in it carries its number in the dynamic property
// "ctrlId", every menu-bar entry in "menuId", and the panel's top-level widget names its
// resource number in "panelId". Station code reaches a control only by panel handle and
// control number, never through Qt.
//
// What a control is follows from its widget:
//   QLabel       text display (value = its text; caption = its text unless a label names
//                it as buddy)
//   QLineEdit    text entry box (value, maximum entry length; key-press events)
//   QSpinBox     numeric field (value)
//   QComboBox    list (items with a label and a value; the value of the control is the
//                value of the chosen item; items designed in the file take their integer
//                values from the list's string property "itemValues", "1,0")
//   QAbstractButton  button (caption = its text)
//   QTableWidget table (rows and cells, numbered from 1; an int property "stretchColumn"
//                names the column that takes the width the others leave)
//   QProgressBar bar (an integer value within its range)
// The caption of any other control is the text of the QLabel whose buddy it is.
//
// Events: a callback gets the panel, the control, the event, its callback data and two
// event data values. A button click, Enter in a text entry box, an operator's choice in
// a list and a finished entry in a numeric field raise kEventCommit. Every key pressed in
// a text entry box first raises kEventKeyPress with the key in eventData1: kEnterKey for
// Enter, the character's code for a printable key, 0 for any other key; eventData2 holds
// the key with its modifiers as KeyOfName gives it. A key pressed in the panel's window
// that none of its controls takes (no control has the keyboard, or the one that has it
// leaves the key) raises kEventKeyPress the same way on the panel's key callback with
// control 0; a key held down raises it once. Closing a panel's window raises kEventCommit
// on the panel's close callback with control 0. Changing a control from code raises no
// event.
//
// Results: 0 or a handle on success, one of the negative UiResult codes on failure.
// Everything runs on the one interface thread.
//
// Made in: panel.cpp (the application, panels, events and menus), panel_controls.cpp (the
// values and looks of controls), panel_tables.cpp (tables), panel_lists.cpp (lists), over
// the registry of loaded panels in panel_registry.h.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

enum UiResult : int {
    kUiOk = 0,
    kUiNoWindowSystem = -1, // the window system is not running
    kUiFileNotFound = -2,
    kUiBadFile = -3, // not a panel file, not the panel asked for, or duplicate numbers
    kUiNoSuchPanel = -4,
    kUiNoSuchControl = -5,
    kUiWrongKind = -6,  // the control or cell cannot do what was asked
    kUiOutOfRange = -7, // row, column, item or length outside what the control holds
};

enum UiEvent : int {
    kEventCommit = 1,
    kEventKeyPress = 2,
};

constexpr int kEnterKey = 0x0500;

// Colours as 0xRRGGBB; the station uses the pure ones.
constexpr int kColorBlack = 0x000000;
constexpr int kColorRed = 0xFF0000;
constexpr int kColorGreen = 0x00FF00;
constexpr int kColorBlue = 0x0000FF;

using CtrlCallback = int (*)(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Window system and event loop.

// Starts the window system for this process unless it is running already; false when no
// display can be reached (neither QT_QPA_PLATFORM, DISPLAY nor WAYLAND_DISPLAY is set).
// Calls nest; each successful one is matched by CloseUserInterface. Numbers of the C
// library follow the C locale afterwards (the decimal point), whatever the user's locale.
bool StartUserInterface(int argc, char** argv);
// Ends what the matching StartUserInterface started: discards the panels still loaded and
// stops the window system if that call started it.
void CloseUserInterface();
// Runs the event loop until QuitUserInterface; returns the code given to it.
int RunUserInterface();
// Asks the running event loop to end with code once the callback running now returns.
void QuitUserInterface(int code);
// Runs call from the event loop the next time it handles events; a call posted before the
// window system starts waits for it.
void PostDeferredCall(std::function<void()> call);
// Runs call from the event loop once the given seconds have passed (at the next handling
// of events when they have when it is handled); needs the running window system.
void PostDelayedCall(double seconds, std::function<void()> call);

// The code of a key named as a keyboard shows it ("F5", "Space", "Ctrl+F1"), as eventData2
// of a key press holds it; 0 for a name of no single key.
int KeyOfName(const std::string& name);

// Panels.

// Loads the panel with resource number resourceId from the Designer file; a parent panel
// of 0 gives a top-level window, another handle a window kept above that panel. The panel
// starts hidden. Returns its handle (> 0).
int LoadPanel(int parentPanel, const std::string& fileName, int resourceId);
// Shows the panel's window, shrunk to the screen's available area when larger (FitPanelToScreen).
int DisplayPanel(int panel);
// Removes the panel (and the panels loaded with it as parent); its handle is then invalid.
// Safe inside the panel's own callbacks.
int DiscardPanel(int panel);
int SetPanelTitle(int panel, const std::string& title);
int GetPanelTitle(int panel, std::string& title);
int GetPanelVisible(int panel, bool& visible);
// Moves the panel's window beside the other panel's: to its right, or to its left when the
// screen has no room on the right, else as far right as the screen allows; top edges level.
int PlacePanelBeside(int panel, int otherPanel);
// Places the panel's window over the control of the other panel, in the control's place
// and size, when the screen has no room beside that panel: a panel opened beside a
// window that fills the screen then covers only that control.
int PlacePanelBesideOrOver(int panel, int otherPanel, int control);
// Shrinks the panel's window to the screen's available area when it is larger, keeping
// it whole on the screen.
int FitPanelToScreen(int panel);
int InstallPanelCloseCallback(int panel, CtrlCallback callback, void* callbackData);
int InstallPanelKeyCallback(int panel, CtrlCallback callback, void* callbackData);

// Controls.

int InstallCtrlCallback(int panel, int control, CtrlCallback callback, void* callbackData);
int SetCtrlVal(int panel, int control, const std::string& value);
int SetCtrlVal(int panel, int control, int value);
int GetCtrlVal(int panel, int control, std::string& value);
int GetCtrlVal(int panel, int control, int& value);
// Text value into a field of width N: at most N-1 bytes, a longer value cut exactly there.
template <std::size_t N>
int GetCtrlVal(int panel, int control, char (&field)[N])
{
    std::string value;
    const int result = GetCtrlVal(panel, control, value);
    if (result != kUiOk) return result;
    const std::size_t n = value.size() < N ? value.size() : N - 1;
    std::memcpy(field, value.data(), n);
    field[n] = '\0';
    return kUiOk;
}
int SetCtrlCaption(int panel, int control, const std::string& caption);
int GetCtrlCaption(int panel, int control, std::string& caption);
// Visible and dimmed apply to the control and its caption label together.
int SetCtrlVisible(int panel, int control, bool visible);
int GetCtrlVisible(int panel, int control, bool& visible);
int SetCtrlDimmed(int panel, int control, bool dimmed);
int GetCtrlDimmed(int panel, int control, bool& dimmed);
int SetCtrlMaxLength(int panel, int control, int length);
int GetCtrlMaxLength(int panel, int control, int& length);
int SetCtrlTextColor(int panel, int control, int color);
int GetCtrlTextColor(int panel, int control, int& color);
// The field colour: the background of a text display, the filled part of a bar. The
// colour the panel's file designs stays until one is set.
int SetCtrlFieldColor(int panel, int control, int color);
int GetCtrlFieldColor(int panel, int control, int& color);
// The range of a bar; SetCtrlVal with an int then sets its value, kept inside the range.
int SetCtrlRange(int panel, int control, int minimum, int maximum);
// Gives the control the keyboard focus (a barcode scanner types where the focus is).
int SetActiveCtrl(int panel, int control);
int GetActiveCtrl(int panel, int& control);

// Tables: rows and columns count from 1.

int GetNumTableRows(int panel, int control, int& rows);
// Inserts count empty rows before row index; index -1 appends them. The view follows a
// row appended at the end.
int InsertTableRows(int panel, int control, int index, int count);
// Deletes count rows from row index on; count -1 deletes every row from index on.
int DeleteTableRows(int panel, int control, int index, int count);
// Setting an int makes the cell numeric, a text makes it a text cell.
int SetTableCellVal(int panel, int control, int row, int column, int value);
int SetTableCellVal(int panel, int control, int row, int column, const std::string& value);
int GetTableCellVal(int panel, int control, int row, int column, int& value);
int GetTableCellVal(int panel, int control, int row, int column, std::string& value);
int SetTableCellTextColor(int panel, int control, int row, int column, int color);
int SetTableColumnLabel(int panel, int control, int column, const std::string& label);

// Lists: items count from 0; index -1 means after the last item.

int ClearListCtrl(int panel, int control);
int InsertListItem(int panel, int control, int index, const std::string& label, const std::string& value);
int InsertListItem(int panel, int control, int index, const std::string& label, int value);
int GetNumListItems(int panel, int control, int& count);
int GetListItemLabel(int panel, int control, int index, std::string& label);
int SetListItemLabel(int panel, int control, int index, const std::string& label);
int GetListItemValue(int panel, int control, int index, std::string& value);
int GetListItemValue(int panel, int control, int index, int& value);
// The chosen item; -1 when none is chosen.
int GetCtrlIndex(int panel, int control, int& index);

// Menu bar: entries are numbered by their "menuId". An entry is enabled while it has a
// callback; choosing it raises kEventCommit with the entry's number as the control.

int InstallMenuCallback(int panel, int entry, CtrlCallback callback, void* callbackData);
int SetMenuBarEntryName(int panel, int entry, const std::string& name);
int GetMenuBarEntryName(int panel, int entry, std::string& name);
