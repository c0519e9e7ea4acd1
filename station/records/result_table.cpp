// The result table's rows and their storing into the MEID's result file; see result_table.h.
#include "result_table.h"

#include "cycle_record.h"
#include "delay.h"
#include "language.h"
#include "main_window.h"
#include "meid_panels.h"
#include "panel.h"
#include "result_file.h"

#include <cstring>
#include <string>
#include <vector>

int TableCtrl()
{
    return MainPanel::kResultTable;
}

void DispTestResult(int flag, const char* text)
{
    const int panel = Mainhandle();
    InsertTableRows(panel, TableCtrl(), -1, 1);
    SetTableCellVal(panel, TableCtrl(), currID, 1, currID);
    SetTableCellVal(panel, TableCtrl(), currID, 2, std::string(text));
    SetTableCellVal(panel, TableCtrl(), currID, 3, std::string(flag == 1 ? "PASS" : "FAIL"));
    if (flag != 1) SetTableCellTextColor(panel, TableCtrl(), currID, 3, kColorRed); // the operator's eye goes there
    NoteCycleStep(flag, text);
    ProcessSystemEventsIfDue();
    ++currID;
}

int FailStep(const std::string& text)
{
    DispTestResult(0, text.c_str());
    return 0;
}

void PassStep(const std::string& text)
{
    DispTestResult(1, text.c_str());
}

bool StoreTestResult(int verdict, const char* meid)
{
    // A cycle that knows no MEID of its handset has a file of its own: in the file of an
    // MEID it would say that this MEID's handset failed.
    char path[kResultPathSize];
    if ((NamesAnMeid(meid) ? GetResultName(path, meid) : GetNoMeidResultName(path)) == 0) {
        ShowBox<Box::ResultFileNotMade>();
        return false;
    }
    char head[1024];
    GetResultHead(head, verdict);

    const int panel = Mainhandle();
    int rows = 0;
    GetNumTableRows(panel, TableCtrl(), rows);
    std::vector<ResultRow> table;
    for (int row = 1; row <= rows; ++row) {
        ResultRow r{};
        GetTableCellVal(panel, TableCtrl(), row, 1, r.number);
        GetTableCellVal(panel, TableCtrl(), row, 2, r.text);
        GetTableCellVal(panel, TableCtrl(), row, 3, r.result);
        r.text.resize(std::min<size_t>(r.text.size(), 127));
        r.result.resize(std::min<size_t>(r.result.size(), 127));
        table.push_back(std::move(r));
    }
    AppendFailure failure;
    if (AppendResultRecord(path, FormatResultRecord(head, table), &failure)) return true;
    if (IsDiskFull(failure.error)) {
        ShowBox<Box::ResultFileDiskFull>(path);
    } else if (!failure.opened) {
        ShowBox<Box::ResultFileNotMade>();
    } else {
        ShowBox<Box::ResultFileNotWritten>(path, std::strerror(failure.error));
    }
    return false;
}
