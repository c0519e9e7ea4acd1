// Start-up and shutdown of the station program MEID. RunStation is the whole program
// after the program's folder is known: it finds the products, reads the settings of the
// current product, connects to the production database when the product works with one,
// shows the main window, loads the counters and runs the event loop until Quit. Tests run
// it in-process on a station folder of their own.
#pragma once

#include <string>

// Hands the settings that the handset link and the instruments follow to them: the device
// pattern of the diagnostic ports and the VISA aliases of the system settings file. Runs
// after every read of the settings.
void ApplyWorkstationSettings();

// The folder that holds the running program.
std::string ProgramFolder();

// Runs the station on the program folder programDir and returns what main returns: 0
// after Quit (or a stop signal, when main blocked them: see stop_signals.h), 1 after a
// refused start-up (its message box shown first), after a refused second copy on the same
// folder and when no display can be reached (one line on standard error), -1 when the main
// panel cannot be loaded. Every run begins from the settings, run-state and counters of a
// fresh process, and writes its start, cycles, boxes and end into the station's log. A
// clear password in the product configuration file is sealed before the settings are
// used.
int RunStation(const std::string& programDir, int argc = 0, char** argv = nullptr);

// Lists the product folders of ProjectDir/config into ProductNameList and ProductTotal:
// sub-folders only, in byte order of their names, at most 32. Left out are hidden ones
// (leading '.'), names too long for a list entry, and names with a blank or a control
// character, which the station file cannot name.
void FindProducts();

// Control callback: on the commit event, once a running cycle has ended, disconnects from
// the production database when the product works with one (ConnectServer) and ends the
// event loop; other events are ignored.
// Closing the main window raises it. Returns 0.
int Quit(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Takes a GPIB board that the station brought on line (OpenedBoard non-zero) off line
// through the operation installed with InstallGpibBoardOffline, and clears OpenedBoard.
// Returns 0.
int CloseGpib();

// The instrument layer that brings a board on line installs how it goes off line again.
using GpibBoardOffline = void (*)(int board);
void InstallGpibBoardOffline(GpibBoardOffline offline);
