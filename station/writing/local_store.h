// The local MEID store of the stand-alone mode: one empty file per MEID that this
// workstation has written or found in a handset, "<store>/<first 11 characters>/<MEID>.txt",
// so that no MEID is written twice from this workstation. The store folder is the
// workstation setting MEIDStoreDir; nothing is ever removed from it. Folder and file names
// spell the MEID in upper case, so a typed lower-case MEID meets the entry of the same MEID
// (the store has always been case-blind on the workstations it came from).
#pragma once

#include <string>

// 1 when the store has no file for this MEID (the MEID is new), 0 when it has one. A text
// that cannot name a store file (not hexadecimal digits) counts as present, so it can never
// be written as new. -1 when the store cannot tell (its folder missing for another reason
// than "no such file", unreadable, ...): problem, when given, then names the folder and why.
int CheckDuplicateLocal(const char* meid, std::string* problem = nullptr);

// 1 when the MEID's file exists after the call and its name has reached the disk (the file
// and the folder entries on the way synced), 0 when it could not be made so: problem, when
// given, then names the folder and why. The folders of the store are made when missing; a
// new group folder takes the permissions of the store folder, so every user of a shared
// store can add to it.
int StoreMEIDRecord(const char* meid, std::string* problem = nullptr);

// The entry of an MEID about to be written, made only if no one made it first: 1 when this
// call made it and its name has reached the disk, 0 when it existed already (another
// station of this workstation took the MEID since it was checked), -1 when it could not be
// made: problem, when given, then names the folder and why.
int StoreNewMEIDRecord(const char* meid, std::string* problem = nullptr);

// Makes the store folder when missing and checks that it can take entries; false with the
// problem (naming the folder) when it cannot.
bool PrepareMEIDStore(std::string& problem);
