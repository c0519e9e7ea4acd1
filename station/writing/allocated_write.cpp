// See allocated_write.h. The library's take of an MEID is exclusive, so no other station
// gets it; it stays taken (1) until this cycle marks it produced (2), in use already (9),
// or gives it back (0) when the cycle failed before the MEID reached the handset. A
// station that stops in between leaves it taken, never free: the line's pool tool shows
// such MEIDs and returns them. An MEID that a handset may hold is never given back: not
// the one whose write was reported done (in use, 9, when the handset then shows another
// or none), nor one read from a handset (produced once recorded, in use when it cannot
// be). An MEID in use names in its pool row the serial number of the handset that may
// hold it.
#include "allocated_write.h"

#include "cycle_state.h"
#include "database_records.h"
#include "handset_label.h"
#include "handset_meid.h"
#include "main_window.h"
#include "nv_operations.h"
#include "result_table.h"
#include "row_texts.h"
#include "settings.h"
#include "sqllib.h"

#include <optional>
#include <string>

namespace {

// Gives the allocated MEID back to the pool after a failure; the failure's row is there.
int Release()
{
    if (SetMEIDStat(ScanMEID, ProdInfo.ProjectName, kPoolFree) != 0) FailStep(RowTextOf(Row::UpdateDatabaseFail));
    return 0;
}

// Marks meid in use already for this handset; with onlyUnproduced a produced one stays.
void InUse(const char* meid, bool onlyUnproduced)
{
    if (MarkMEIDInUse(meid, ProdInfo.ProjectName, serialNumber, onlyUnproduced) != 0)
        FailStep(RowTextOf(Row::UpdateDatabaseFail));
}

// The handset shows an MEID other than the allocated one: that one is in a handset, so it
// may not stay free.
void SeenInHandset(const char* held)
{
    const std::optional<Meid> meid = Meid::FromText(held);
    if (!meid || meid->IsEmpty()) return;
    InUse(meid->Text().c_str(), true);
}

// A write whose answers were lost may still have reached the handset: the MEID goes back
// to the pool only when the handset shows none or another one. One the handset holds is
// produced; one the handset cannot show stays taken.
int AfterFailedWrite()
{
    char held[16] = {};
    if (Read_MEID(MobileHandle, held, 1) != 1) return 0;
    if (!SameMeid(held, ScanMEID)) {
        SeenInHandset(held);
        return Release();
    }
    if (SetMEIDStat(ScanMEID, ProdInfo.ProjectName, kPoolProduced) != 0) FailStep(RowTextOf(Row::UpdateDatabaseFail));
    return 0;
}

// The handset's ESN is read only for a label that shows it; a handset without one prints
// none, and one whose ESN cannot be read gets no label rather than one without it.
int PrintTheLabel()
{
    char esn[9] = {};
    int read = 5;
    if (EsnOnLabel()) read = ReadESN(MobileHandle, esn, 3);
    if (read == 0 || PrintHandsetLabel(ScanMEID, serialNumber, read == 1 ? esn : nullptr) == 0)
        return FailStep(RowTextOf(Row::PrintLabelFail));
    PassStep(RowTextOf(Row::PrintLabelPass));
    return 1;
}

// The allocated MEID into the empty handset, once the records know neither it nor the
// handset's serial number, or know them together (recorded: the handset lost it).
int WriteAllocated(bool recorded)
{
    if (WriteMEID(MobileHandle, ScanMEID, 3) != 1) {
        FailStep(RowTextOf(Row::WriteMeidFail));
        return AfterFailedWrite();
    }
    PassStep(RowTextOf(Row::WriteMeid, ScanMEID));
    if (SetMEIDStat(ScanMEID, ProdInfo.ProjectName, kPoolProduced) != 0)
        return FailStep(RowTextOf(Row::UpdateDatabaseError));

    // The handset took the write: whatever the read-back, the MEID may be in it. It stays
    // produced when the handset cannot be read, and is in use already when the handset
    // shows another MEID or none.
    char readBack[16] = {};
    if (Read_MEID(MobileHandle, readBack, 3) != 1) return FailStep(RowTextOf(Row::ReadBackMeidFail));
    if (!SameMeid(readBack, ScanMEID)) {
        FailStep(RowTextOf(Row::ReadBackMeidDiffers));
        InUse(ScanMEID, false);
        SeenInHandset(readBack);
        return 0;
    }
    PassStep(RowTextOf(Row::ReadMeid, readBack));
    if (SetMEIDStat(ScanMEID, ProdInfo.ProjectName, kPoolProduced) != 0 ||
        (!recorded && InsertRecord(ScanMEID, serialNumber) != 0))
        return FailStep(RowTextOf(Row::UpdateDatabaseFail));
    PassStep(RowTextOf(Row::UpdateDatabase));
    return PrintTheLabel();
}

int AllocateForEmptyHandset()
{
    if (SQLGetMEID(ScanMEID, ProdInfo.ProjectName) != SQLLIB_OK) return FailStep(RowTextOf(Row::AllocateMeidFail));
    ShowLastMeid(ScanMEID);
    switch (SQLCheckDuplicate(ScanMEID, serialNumber, ProdInfo.ProjectName)) {
    case 0: return WriteAllocated(false);
    // Recorded with this very handset, which reads empty: the MEID is its own and goes
    // into it, so that the handset passes only holding it.
    case 1: return WriteAllocated(true);
    case -2: FailStep(RowTextOf(Row::SnDuplicated, serialNumber)); return Release();
    case -1:
        FailStep(RowTextOf(Row::MeidDuplicatedInDatabase, ScanMEID));
        if (SetMEIDStat(ScanMEID, ProdInfo.ProjectName, kPoolInUse) != 0) FailStep(RowTextOf(Row::UpdateDatabaseFail));
        return 0;
    default: FailStep(RowTextOf(Row::QueryDatabaseFail)); return Release();
    }
}

// A handset with an MEID of its own: recorded when new to the database, and its pool row
// then produced. Its MEID is in a handset, so it never goes back to the pool: when it
// cannot be recorded with this handset it is in use already.
int CheckWrittenHandset(const Meid& held)
{
    held.CopyTo(ScanMEID);
    ShowLastMeid(ScanMEID);
    switch (SQLCheckDuplicate(ScanMEID, serialNumber, ProdInfo.ProjectName)) {
    case 0:
        PassStep(RowTextOf(Row::MeidCheckDuplication, ScanMEID));
        if (InsertRecord(ScanMEID, serialNumber) != 0) {
            InUse(ScanMEID, true);
            return FailStep(RowTextOf(Row::UpdateDatabaseFail));
        }
        SetMEIDStat(ScanMEID, ProdInfo.ProjectName, kPoolProduced);
        PassStep(RowTextOf(Row::UpdateDatabase));
        return PrintTheLabel();
    case 1:
        PassStep(RowTextOf(Row::MeidCheckDuplication, ScanMEID));
        SetMEIDStat(ScanMEID, ProdInfo.ProjectName, kPoolProduced);
        return PrintTheLabel();
    case -2:
        FailStep(RowTextOf(Row::SnCheckDuplicationFail, serialNumber));
        InUse(ScanMEID, true);
        return 0;
    case -1:
        FailStep(RowTextOf(Row::MeidCheckDuplicationFail, ScanMEID));
        SetMEIDStat(ScanMEID, ProdInfo.ProjectName, kPoolInUse);
        return 0;
    default:
        FailStep(RowTextOf(Row::QueryDatabaseFail));
        InUse(ScanMEID, true);
        return 0;
    }
}

} // namespace

int DoWriteMEDI_AutoAllocateMode()
{
    return BranchOnHandsetMeid(AllocateForEmptyHandset, CheckWrittenHandset);
}
