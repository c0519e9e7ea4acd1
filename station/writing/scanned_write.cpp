// See scanned_write.h. The operator's MEID and the handset's compare as SameMeid says (meid_text.h),
// so an MEID typed in lower case is the one the handset reads back.
//
// Before the write the scanned MEID is reserved in the database for this handset's serial
// number, where SQLCheckDuplicate of every station of every product sees it (the check
// also refuses an MEID another product recorded or holds not free in its pool; this
// product's own pool is looked at here, after the reservation): until the handset is recorded
// with it, any other handset is refused it ("MEID dumplicated"), and this handset's retest
// may still take it. The reservation goes once the handset is recorded, or once a failed
// write shows that the handset holds none or another MEID; after any other failure the
// handset may hold it, and the reservation stays.
#include "scanned_write.h"

#include "cycle_state.h"
#include "database_records.h"
#include "handset_meid.h"
#include "main_window.h"
#include "nv_operations.h"
#include "result_table.h"
#include "row_texts.h"
#include "settings.h"
#include "sqllib.h"

#include <cstring>
#include <string>

namespace {

// The scanned MEID reserved for this handset, which reads empty: the reservation made, and
// checked again, as another station may have reserved it for its handset at the same
// moment. An MEID of the product's pool that is not free once the reservation is made (an
// allocated station may be writing it, a handset may hold it) is refused as recorded
// elsewhere: an allocated station that took it before the reservation is seen here, one
// that takes it after sees the reservation in its own check.
int Reserve()
{
    if (ReserveMEID(ScanMEID, serialNumber) != 0) return FailStep(RowTextOf(Row::UpdateDatabaseScanned));
    switch (SQLCheckDuplicate(ScanMEID, serialNumber, ProdInfo.ProjectName)) {
    case 0:
    case 1: break;
    case -1: return FailStep(RowTextOf(Row::ScannedMeidDuplicated));
    case -2: return FailStep(RowTextOf(Row::ScannedSnDuplicated));
    default: return FailStep(RowTextOf(Row::QueryDatabaseFailScanned));
    }
    switch (PoolMEIDNotFree(ScanMEID)) {
    case 0: return 1;
    case 1: ReleaseMEIDReservation(ScanMEID, serialNumber); return FailStep(RowTextOf(Row::ScannedMeidDuplicated));
    default: return FailStep(RowTextOf(Row::QueryDatabaseFailScanned));
    }
}

// A write that failed may still have reached the handset: the reservation goes only when
// the handset shows none or another MEID.
int AfterFailedWrite()
{
    char held[16] = {};
    if (Read_MEID(MobileHandle, held, 1) == 1 && !SameMeid(held, ScanMEID))
        ReleaseMEIDReservation(ScanMEID, serialNumber);
    return 0;
}

// The scanned MEID into the empty handset, read back, and recorded unless the records
// hold this handset with it already (the handset lost it).
int WriteScanned(bool recorded)
{
    if (UpdataReworkTable(ProdInfo.ProjectName, ScanMEID, 1) != 0) return 0;
    if (!recorded && Reserve() != 1) return 0;
    if (WriteMEID(MobileHandle, ScanMEID, 3) != 1) {
        FailStep(RowTextOf(Row::WriteMeidFail));
        return recorded ? 0 : AfterFailedWrite();
    }
    PassStep(RowTextOf(Row::WriteMeid, ScanMEID));
    char readBack[16] = {};
    if (Read_MEID(MobileHandle, readBack, 3) != 1 || !SameMeid(readBack, ScanMEID))
        return FailStep(RowTextOf(Row::ReadBackMeidFail));
    PassStep(RowTextOf(Row::ReadMeid, readBack));
    if (recorded) return 1;
    if (InsertRecord(ScanMEID, serialNumber) != 0) return FailStep(RowTextOf(Row::UpdateDatabaseScanned));
    ReleaseMEIDReservation(ScanMEID, serialNumber);
    PassStep(RowTextOf(Row::UpdateDatabaseScanned));
    return 1;
}

int WriteIntoEmptyHandset()
{
    ShowLastMeid(ScanMEID);
    switch (SQLCheckDuplicate(ScanMEID, serialNumber, ProdInfo.ProjectName)) {
    case 0:
        if (WriteScanned(false) != 1) return 0;
        break;
    // Recorded with this very handset, which reads empty: the MEID is its own and goes
    // into it, so that the handset passes only holding it.
    case 1:
        if (WriteScanned(true) != 1) return 0;
        break;
    case -1: return FailStep(RowTextOf(Row::ScannedMeidDuplicated));
    case -2: return FailStep(RowTextOf(Row::ScannedSnDuplicated));
    default: return FailStep(RowTextOf(Row::QueryDatabaseFailScanned));
    }
    return UpdataReworkTable(ProdInfo.ProjectName, ScanMEID, 2) == 0 ? 1 : 0;
}

// The handset's MEID stands in its fourteen digits, as the handset spells it.
int CheckWrittenHandset(const Meid& held)
{
    const char* inHandset = held.Digits().c_str();
    if (!SameMeid(inHandset, ScanMEID)) return FailStep(RowTextOf(Row::MeidAlreadyExisted, inHandset));
    ShowLastMeid(held.Digits());
    std::memset(ScanMEID, 0, sizeof ScanMEID);
    std::memcpy(ScanMEID, inHandset, 14);
    switch (SQLCheckDuplicate(ScanMEID, serialNumber, ProdInfo.ProjectName)) {
    case 1: PassStep(RowTextOf(Row::MeidInHandset, inHandset)); return 1;
    case 0:
        PassStep(RowTextOf(Row::MeidInHandsetNoRecord, inHandset));
        if (InsertRecord(ScanMEID, serialNumber) != 0) return FailStep(RowTextOf(Row::UpdateDatabaseRecorded));
        ReleaseMEIDReservation(ScanMEID, serialNumber);
        PassStep(RowTextOf(Row::UpdateDatabaseRecorded));
        return 1;
    case -1: return FailStep(RowTextOf(Row::MeidNotMatch));
    case -2: return FailStep(RowTextOf(Row::SnNotMatch));
    default: return FailStep(RowTextOf(Row::QueryDatabaseFailWritten));
    }
}

} // namespace

int DoWriteMEID_ScanMode()
{
    return BranchOnHandsetMeid(WriteIntoEmptyHandset, CheckWrittenHandset);
}
