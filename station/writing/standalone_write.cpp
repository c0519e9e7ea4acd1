// An empty handset (its MEID reads as fourteen zeros) gets the entered MEID unless the
// store knows it; a handset that holds an MEID already is recorded in the store and passes
// only when it holds the entered one. Comparisons cover the fourteen hexadecimal digits,
// whatever their case. The store entry reaches the disk before the write goes out: a fault
// after the handset took the MEID then costs a spare entry, never a second handset with it.
// A store that cannot make its entry fails the step before anything is written.
#include "standalone_write.h"

#include "cycle_state.h"
#include "handset_meid.h"
#include "language.h"
#include "local_store.h"
#include "main_window.h"
#include "meid_text.h"
#include "nv_operations.h"
#include "result_table.h"
#include "row_texts.h"

#include <string>

namespace {

int StoreFails(const std::string& problem)
{
    FailStep(RowTextOf(Row::MeidStoreFail));
    ShowBox<Box::MeidStoreProblem>(problem);
    return 0;
}

int IntoEmptyHandset()
{
    ShowLastMeid(ScanMEID);
    std::string problem;
    const int isNew = CheckDuplicateLocal(ScanMEID, &problem);
    if (isNew == 0) return FailStep(RowTextOf(Row::MeidDuplicated));
    if (isNew != 1) return StoreFails(problem);
    // Another station of this workstation may have taken the MEID since the check.
    const int made = StoreNewMEIDRecord(ScanMEID, &problem);
    if (made == 0) return FailStep(RowTextOf(Row::MeidDuplicated));
    if (made != 1) return StoreFails(problem);
    if (WriteMEID(MobileHandle, ScanMEID, 3) != 1) return FailStep(RowTextOf(Row::WriteMeidFail));
    PassStep(RowTextOf(Row::WriteMeid, ScanMEID));

    char readBack[16] = {};
    if (Read_MEID(MobileHandle, readBack, 3) != 1 || !SameMeid(readBack, ScanMEID))
        return FailStep(RowTextOf(Row::ReadBackMeidFail));
    PassStep(RowTextOf(Row::ReadMeid, ScanMEID));
    return 1;
}

int WithMeidInHandset(const Meid& held)
{
    const std::string inHandset = held.Text();
    if (std::string problem; StoreMEIDRecord(inHandset.c_str(), &problem) != 1) return StoreFails(problem);
    if (!SameMeid(inHandset.c_str(), ScanMEID)) return FailStep(RowTextOf(Row::MeidAlreadyExisted, inHandset.c_str()));

    PassStep(RowTextOf(Row::MeidAlreadyExisted, inHandset.c_str()));
    ShowLastMeid(inHandset);
    held.CopyTo(ScanMEID);
    return 1;
}

} // namespace

int DoWriteMEID_NoServer()
{
    return BranchOnHandsetMeid(IntoEmptyHandset, WithMeidInHandset);
}
