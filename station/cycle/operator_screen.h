// What the operator's screen does around the cycle: the keys that start a cycle in the
// allocated mode (Space, Enter and the StartKey of the settings, F5 unless set; a foot
// switch is a keyboard that sends one key), the cause and remedy of every failure under
// the verdict, the ready hint, the English lines of the library's boxes, and what became
// of a label the print-label button sent.
#pragma once

#include "fail_causes.h"

#include <string>
#include <vector>

// Installs all of it on the main panel (after the start commands), shows the ready hint
// and the measurement limits of the settings. Runs once the main panel is shown.
void InstallOperatorScreen();

// The main panel's key callback: in the allocated mode Space, Enter and StartKey start a
// cycle as the Start button does (a start during a cycle is ignored, and the status line
// says so); in the other modes Enter in the MEID input box is the start.
int StartKeyPressed(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// The print-label button: prints the last handset's label again (PrintLabel), then says in
// the status line which printer it went to, or why it did not.
int PrintLabelAndTell(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// The boxes shown since the running cycle began; BeginCycleBoxes starts anew.
void BeginCycleBoxes();
const std::vector<BoxSeen>& CycleBoxes();

// What the station knows to name in a cause line.
CauseFacts StationFacts();

// The GPIB name of the supply, "GPIB0::5".
std::string SupplyName();

// Whether the label printer of the settings is a CUPS destination that its scheduler does
// not know.
bool LabelPrinterMissing();
