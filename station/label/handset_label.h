// The label record of the station, print, and the label of a handset: what the write
// modes call after a handset has been given its MEID, and PrintLabel, the operator's
// reprint of the last handset's label from the main panel.
#pragma once

#include "label_record.h"

// The label record: empty at start, then the values of the last label filled.
extern LabelRecord print;

// Empties print and forgets the last handset that passed, as at program start.
void ResetLabelRecord();

// Notes the handset of the cycle that has just passed (the cycle's ScanMEID and
// serialNumber, and the ESN print holds when it was filled for that handset): the one
// whose label PrintLabel prints.
void NotePassedHandset();

// Key of the product's section that switches the ESN placeholders on: 1 fills
// <PESNHEX>/<PESNDEC> with the pseudo-ESN of the MEID and <ESNHEX>/<ESNDEC> with the
// handset's ESN; absent or anything else leaves them empty.
inline constexpr const char* kLabelEsnKey = "LabelESN";

// Whether the product's LabelESN key is 1.
bool EsnOnLabel();

// Fills print for a handset: the MEID field with the first fourteen characters of meid,
// the MEID-with-check-digit field with all of it, then the model name, the serial number sn,
// the software version and the product name of the settings. esn is the ESN read from
// the handset (eight hexadecimal digits), or null when it has none. The ESN fields and
// the pseudo-ESN stay empty unless the product's LabelESN key is 1; the Bluetooth
// address always does.
void FillLabelRecord(const char* meid, const char* sn, const char* esn);

// The label of a handset that has just been given its MEID: fills print and prints it
// through CreateLabel with a copy. 1 when the label was printed, 0 after a failure that
// has been shown to the operator (the caller's step then fails).
int PrintHandsetLabel(const char* meid, const char* sn, const char* esn);

// The callback of the main panel's print-label control: on the commit event, fills print
// again from the last handset that passed (never from a cycle that failed: its MEID may
// belong to another handset) and prints it with today's date; when no handset has passed
// since start-up a note says there is no label to print. Any failure has been shown by
// CreateLabel; returns 0 in every case.
int PrintLabel(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
