// The record is filled in the order the label has always been filled: the two MEID
// forms, then model, serial number, software version and product.
#include "handset_label.h"

#include "create_label.h"
#include "cycle_state.h"
#include "language.h"
#include "panel.h"
#include "pseudo_esn.h"
#include "row_texts.h"
#include "settings.h"
#include "system_config.h"
#include "text_fields.h"

#include <cstring>

LabelRecord print{};

namespace {

struct PassedHandset {
    bool any = false;
    char meid[sizeof ScanMEID] = {};
    char sn[sizeof serialNumber] = {};
    char esn[sizeof print.ESNHEX] = {};
};

PassedHandset gPassed;

} // namespace

void ResetLabelRecord()
{
    print = LabelRecord{};
    gPassed = PassedHandset{};
}

void NotePassedHandset()
{
    gPassed.any = true;
    CopyField(gPassed.meid, ScanMEID);
    CopyField(gPassed.sn, serialNumber);
    // The record keeps the ESN of the handset it was last filled for; another handset's
    // label must not carry it.
    const bool filledForIt = std::strncmp(print.MEIDC, ScanMEID, sizeof print.MEIDC) == 0 &&
                             std::strncmp(print.SN, serialNumber, sizeof print.SN) == 0;
    CopyField(gPassed.esn, filledForIt ? print.ESNHEX : "");
}

bool EsnOnLabel()
{
    const auto value = SystemConfigValue(CurrentProductName, kLabelEsnKey);
    return value && LeadingInt(*value) == 1;
}

void FillLabelRecord(const char* meid, const char* sn, const char* esn)
{
    const std::string_view full(meid, strnlen(meid, sizeof print.MEIDC - 1));
    CopyField(print.MEID, full.substr(0, 14));
    CopyField(print.MEIDC, full);
    CopyField(print.ModelName, ProdInfo.ModelName);
    CopyField(print.SN, sn);
    CopyField(print.SoftwareVersion, ProdInfo.SoftwareVersion);
    CopyField(print.ProjectName, ProdInfo.ProjectName);

    CopyField(print.PESNHEX, "");
    CopyField(print.PESNDEC, "");
    CopyField(print.ESNHEX, "");
    CopyField(print.ESNDEC, "");
    if (!EsnOnLabel()) return;
    char pesn[9];
    if (PseudoEsnOfMeid(print.MEID, pesn)) EsnForms(pesn, print.PESNHEX, print.PESNDEC);
    if (esn != nullptr) EsnForms(esn, print.ESNHEX, print.ESNDEC);
}

int PrintHandsetLabel(const char* meid, const char* sn, const char* esn)
{
    FillLabelRecord(meid, sn, esn);
    return CreateLabel(print);
}

int PrintLabel(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
               int /*eventData2*/)
{
    if (event != kEventCommit) return 0;
    if (!gPassed.any) {
        ShowBox<Box::NoLabelToPrint>();
        return 0;
    }
    PrintHandsetLabel(gPassed.meid, gPassed.sn, gPassed.esn[0] != '\0' ? gPassed.esn : nullptr);
    return 0;
}
