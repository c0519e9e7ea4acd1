// The TS_vi functions over the VISA that serves, the station's error record and the
// sessions whose connection was lost.
#include "ts_visa.h"

#include "visa_library.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>

namespace instruments {
InstrumentError error{};
}

namespace {

// A reset may take far longer than a normal query, and *OPC? is answered only once it is done.
constexpr ViUInt32 kResetTimeoutMs = 30000;

// Built on first use, so it exists whenever a function here asks for it.
std::set<ViSession>& LostSessions()
{
    static std::set<ViSession> sessions;
    return sessions;
}

// Stores the description of a failed call's status and gives the failure result.
int Fail(ViSession vi, ViStatus status, InstrumentError& err)
{
    // Only these two statuses mark a session as lost; after a time-out it stays usable. VI_NULL
    // stands for a call without a session, so there is nothing to mark.
    if (vi != VI_NULL && (status == VI_ERROR_CONN_LOST || status == VI_ERROR_IO)) LostSessions().insert(vi);
    char desc[kViStatusDescSize + 1] = {};
    Visa().viStatusDesc(vi, status, desc);
    desc[kViStatusDescSize] = '\0';
    // Covers a VISA that leaves the text empty: VI_ERROR_TMO would then read "VISA status
    // 0xBFFF0015".
    if (desc[0] == '\0') std::snprintf(desc, sizeof desc, "VISA status 0x%08X", static_cast<unsigned>(status));
    std::snprintf(err.statusDesc, sizeof err.statusDesc, "%s", desc);
    return 0;
}

// Only negative statuses are failures; VISA's warnings are positive and count as success, giving
// 1.
int Check(ViSession vi, ViStatus status, InstrumentError& err)
{
    return status < 0 ? Fail(vi, status, err) : 1;
}

// VISA's "%#t" count: the room for characters, one byte being kept for the terminator.
ViInt32 ReadCount(std::size_t responseSize)
{
    // A buffer of 100 gives 99. The size must not be 0, as the subtraction would wrap; both
    // callers return before that.
    return static_cast<ViInt32>(std::min<std::size_t>(responseSize - 1, std::numeric_limits<ViInt32>::max()));
}

void Terminate(char* response, std::size_t responseSize, ViInt32 count)
{
    // The count is held between 0 and the last index, so the terminator stays inside the buffer
    // whatever VISA reports.
    response[std::min<std::size_t>(static_cast<std::size_t>(std::max<ViInt32>(count, 0)), responseSize - 1)] = '\0';
}

} // namespace

int TS_viPrintf(ViSession vi, const char* command, InstrumentError& err)
{
    // The command is passed as data, so a percent sign in it is not taken for a format.
    return Check(vi, Visa().viPrintf(vi, "%s", command), err);
}

int TS_viScanf(ViSession vi, char* response, std::size_t responseSize, InstrumentError& err)
{
    // There is no room even for a terminator: this fails without calling VISA, and err stays as it
    // was.
    if (responseSize == 0) return 0;
    ViInt32 count = ReadCount(responseSize);
    response[0] = '\0';
    const ViStatus status = Visa().viScanf(vi, "%#t", &count, response);
    if (status < 0) return Fail(vi, status, err);
    Terminate(response, responseSize, count);
    return 1;
}

int TS_viQueryf(ViSession vi, const char* command, char* response, std::size_t responseSize, InstrumentError& err)
{
    if (responseSize == 0) return 0;
    ViInt32 count = ReadCount(responseSize);
    response[0] = '\0';
    // The arguments for the write format come first, then those for the read format; count goes in
    // as the room and comes back as the bytes read.
    const ViStatus status = Visa().viQueryf(vi, "%s", "%#t", command, &count, response);
    if (status < 0) return Fail(vi, status, err);
    Terminate(response, responseSize, count);
    return 1;
}

int TS_viOpenRM(ViSession* rm, InstrumentError& err)
{
    // The only call of ChooseVisa here; the other functions use Visa(). There is no session yet to
    // hold a failure against.
    return Check(VI_NULL, ChooseVisa().viOpenDefaultRM(rm), err);
}

int TS_viOpen(ViSession rm, ViSession* vi, int board, int primary, int secondary, InstrumentError& err)
{
    char name[64];
    // Board 0, primary 5 and secondary 0 give "GPIB0::5::0::INSTR"; even three of the longest int
    // values fit in the 64 bytes.
    std::snprintf(name, sizeof name, "GPIB%d::%d::%d::INSTR", board, primary, secondary);
    return Check(rm, Visa().viOpen(rm, name, VI_NO_LOCK, 0, vi), err);
}

int TS_viClose(ViSession vi, InstrumentError& err)
{
    const int closed = Check(vi, Visa().viClose(vi), err);
    // Comes after Check, which may itself mark the session when closing fails. A number left in
    // the set would make a later session that is given the same one look lost.
    LostSessions().erase(vi);
    return closed;
}

int TS_viConnectionLost(ViSession vi)
{
    return LostSessions().count(vi) != 0 ? 1 : 0;
}

int TS_viReset(ViSession vi, int timeoutMs, InstrumentError& err)
{
    char reply[100];
    // Each step runs only if the one before it worked. The reply to *OPC? is read just to wait for
    // the end of the reset, and the caller's time-out is set last, once the long one is no longer
    // needed.
    return Check(vi, Visa().viSetAttribute(vi, VI_ATTR_TMO_VALUE, kResetTimeoutMs), err) &&
           TS_viPrintf(vi, "*RST\n", err) && TS_viPrintf(vi, "*CLS\n", err) &&
           TS_viQueryf(vi, "*OPC?\n", reply, sizeof reply, err) &&
           Check(vi, Visa().viSetAttribute(vi, VI_ATTR_TMO_VALUE, static_cast<ViAttrState>(timeoutMs)), err);
}
