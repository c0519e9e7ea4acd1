// See handset_meid.h.
#include "handset_meid.h"

#include "nv_operations.h"
#include "result_table.h"
#include "row_texts.h"

int BranchOnHandsetMeid(int (&intoEmptyHandset)(), int (&withMeidInHandset)(const Meid& held))
{
    char inHandset[16] = {};
    if (Read_MEID(MobileHandle, inHandset, 3) != 1) return FailStep(RowTextOf(Row::ReadMeidFail));
    // The handset spells its MEID in fourteen hexadecimal digits; any other answer is no
    // MEID and counts as a failed read.
    const std::optional<Meid> held = Meid::FromText(inHandset);
    if (!held) return FailStep(RowTextOf(Row::ReadMeidFail));
    return held->IsEmpty() ? intoEmptyHandset() : withMeidInHandset(*held);
}
