// Run-state of the station that start-up sets up before the first cycle and that lives
// for the whole run.
#pragma once

extern int SQLConnected;       // 1 once the start-up database connection succeeded
extern char ComputerName[128]; // this workstation's name, written into every result file
extern int OpenedBoard;        // GPIB board brought on line by the station; 0 when none

// Puts the run-state above back to its state at program start.
void ResetStationState();
