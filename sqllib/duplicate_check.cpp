// SQLCheckDuplicate: whether an MEID or a handset's serial number is recorded already in
// the production records of a product, and with which partner. Only the first record of
// each lookup counts. The MEID is taken in upper case and found in the records in any
// letter case (records made before the line kept upper case); the serial numbers compare
// byte-exact. An MEID reserved for another handset's serial number before its write (the
// scanned mode's reservation, which that handset may hold) counts as recorded with it.
// The caller's serial number is trimmed in its buffer only when trimming changes it, so
// a caller may pass a text it cannot write.
#include "library_box.h"
#include "library_state.h"
#include "meid_text.h"
#include "odbc_statement.h"
#include "pool_index.h"
#include "pool_operations.h"
#include "pool_runner.h"
#include "pool_statements.h"

#include <cstring>
#include <strings.h>

namespace {

enum class Found { kNone, kRecord, kLookupFailed, kFetchFailed };

// The first record of query for value, as text of width - 1 characters into buffer. A
// failing fetch is a database failure and shows its box, as the lookup's would.
Found FirstRecord(const std::string& query, const std::string& value, char* buffer, int width)
{
    OpenStatement s;
    int status = 0;
    if (!RunWith(s, query, {value})) return Found::kLookupFailed;
    s->BindColumnText(1, width, buffer, &status);
    int records = s->NumberOfRecords();
    if (records < 0) return Found::kLookupFailed;
    Found result = Found::kNone;
    if (records > 0) {
        result = Found::kRecord;
        if (!s->FetchRecord(1) || status == kColumnBadValue) {
            ShowError();
            result = Found::kFetchFailed;
        }
    }
    return ReleaseStatement(s) ? result : Found::kLookupFailed;
}

int Warning(const std::string& text, int code)
{
    ShowMessageBox("Warning", text);
    return code;
}

// Trims serial as stringTrim does, writing into it only when that changes it: a text
// without outer blanks is left as it is, an empty one too (stringTrim's single blank
// would not fit a buffer of one byte). trimmed receives the text to compare.
void TrimSerial(char* serial, std::string& trimmed)
{
    std::string copy(serial);
    trimmed = copy;
    if (copy.empty()) {
        trimmed = " ";
        return;
    }
    copy.push_back('\0');
    stringTrim(copy.data());
    trimmed = copy.c_str();
    if (trimmed != serial) std::memcpy(serial, trimmed.c_str(), trimmed.size() + 1);
}

// The reservation of meid: its serial number into found; false without one (also when
// the database has no reservation table, made before the line reserved).
enum class Reserved { kNone, kFound, kFailed };
Reserved Reservation(Dialect dialect, const std::string& product, const char* meid, char* found, int width)
{
    std::optional<bool> exists = TableExists(TableName(GuardTables()[0], product));
    if (!exists) return Reserved::kFailed;
    if (!*exists) return Reserved::kNone;
    OpenStatement s;
    int status = 0;
    if (!RunWith(s, ReservedSerialQuery(dialect, product), {std::string(meid)})) return Reserved::kFailed;
    s->BindColumnText(1, width, found, &status);
    int records = s->NumberOfRecords();
    if (records < 0) return Reserved::kFailed;
    bool fetched = records == 0 || s->FetchRecord(1);
    if (!ReleaseStatement(s) || !fetched) return Reserved::kFailed;
    return records > 0 ? Reserved::kFound : Reserved::kNone;
}

} // namespace

int CheckDuplicate(char* meid, char* readSn, const char* project)
{
    if (!CompleteMeidInPlace(meid)) return 86;
    meid[15] = '\0';
    std::string product = project != nullptr ? project : "";
    char noSerial[1] = "";
    char* serial = readSn != nullptr ? readSn : noSerial;
    Dialect dialect = CurrentDialect();

    char foundSerial[20] = {};
    switch (FirstRecord(SerialOfMeidQuery(dialect, product), meid, foundSerial, sizeof foundSerial)) {
    case Found::kLookupFailed: ShowError(); return 87;
    case Found::kFetchFailed: return 95;
    case Found::kRecord: {
        stringTrim(foundSerial);
        std::string trimmed;
        TrimSerial(serial, trimmed);
        if (trimmed == foundSerial) return Warning("MEID = " + std::string(meid) + " 在数据库中已经存在", 1);
        return Warning("MEID = " + std::string(meid) + " 重号\n 此MEID号码已经写入SN为" + foundSerial + "的手机中", -1);
    }
    case Found::kNone: break;
    }

    char reservedSerial[51] = {};
    switch (Reservation(dialect, product, meid, reservedSerial, sizeof reservedSerial)) {
    case Reserved::kFailed: ShowError(); return 87;
    case Reserved::kFound:
        if (std::strcmp(reservedSerial, serial) != 0)
            return Warning(
                "MEID = " + std::string(meid) + " 重号\n 此MEID号码已经写入SN为" + reservedSerial + "的手机中", -1);
        break;
    case Reserved::kNone: break;
    }

    char foundMeid[16] = {};
    switch (FirstRecord(MeidOfSerialQuery(dialect, product), serial, foundMeid, sizeof foundMeid)) {
    case Found::kLookupFailed: ShowError(); return 87;
    case Found::kFetchFailed: return 95;
    case Found::kRecord:
        if (::strncasecmp(foundMeid, meid, 15) == 0)
            return Warning("SN = " + std::string(serial) + " 在数据库中已经存在", 1);
        return Warning("SN = " + std::string(serial) + " 重号\n 此SN号码已经写入MEID为" + foundMeid + "的手机中", -2);
    case Found::kNone: break;
    }
    return 0;
}
