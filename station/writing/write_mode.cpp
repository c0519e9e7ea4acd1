// The choice among the write modes; see write_mode.h. Without a database only the entered
// MEID can be written: an allocated one needs the database and is refused with a note.
#include "write_mode.h"

#include "allocated_write.h"
#include "language.h"
#include "row_texts.h"
#include "scanned_write.h"
#include "settings.h"
#include "standalone_write.h"

int RunWriteMode()
{
    if (ProdInfo.ConnectServer != 0)
        return ProdInfo.AutoAllocateMEID == 1 ? DoWriteMEDI_AutoAllocateMode() : DoWriteMEID_ScanMode();
    if (ProdInfo.AutoAllocateMEID == 1) {
        ShowBox<Box::NoDatabase>();
        return 0;
    }
    return DoWriteMEID_NoServer();
}
