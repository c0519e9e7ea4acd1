// The station's main window: panel 1 of MEID.ui in the program's folder, loaded once at
// start-up and kept for the program's life, its English relabelling and the display of a
// station still connecting to its instruments.
#pragma once

#include <string>

// Loads the main panel from ProjectDir and keeps its handle; the handle (> 0) or the
// panel layer's negative result.
int LoadMainPanel();

// Discards the main panel; Mainhandle() is 0 afterwards.
void DiscardMainPanel();

// The main panel's handle; 0 while none is loaded.
int Mainhandle();

// Shows meid in the last-MEID display (main control 2); the empty text clears it.
void ShowLastMeid(const std::string& meid);

// Gives the main panel its English texts: the captions of the MEID input box, the last
// MEID display, the print-label and Start buttons, the texts beside the counters, the
// measurement panel, the menu entries, the column headings of the result table and the
// window title.
void RedrawMainUIR();

// While start-up connects to the supply (which may keep it waiting for half a minute): the
// verdict display says "Connecting" / "正在连接" and the MEID input box and the Start and
// print-label buttons are dimmed, so nothing is entered before the station is ready. When
// it is ready (connecting false), whatever the operator entered meanwhile is dropped, and
// the window is as it was before.
void ShowConnecting(bool connecting);
