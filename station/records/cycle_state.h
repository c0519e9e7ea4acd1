// Run-state of the current cycle: the handset's MEID and serial number as the cycle
// handles them, and what its build identifier reported.
#pragma once

#include <cstdint>

extern char ScanMEID[16];     // up to fifteen characters: fourteen digits and the check digit
extern char serialNumber[20]; // as read from the handset, emptied at each cycle's start
extern std::uint32_t piMSM_HW_Version;
extern std::uint32_t piMobModel;

// Puts the cycle's run-state back to its state at program start: no MEID, no serial number.
void ResetCycleState();
