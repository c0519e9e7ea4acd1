// A small VISA shared library for the tests that load a system VISA: the eight VISA functions over one
// resource manager (session 100) and two instruments, GPIB0::5::0::INSTR (session 200, a
// supply that answers) and GPIB0::6::0::INSTR (session 201, whose every query times out).
// It keeps a log of the calls it gets, with line feeds written as "\n", which the tests
// read through TestVisaLog.
#include "visa.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Stands in for a system VISA: the exported functions note their calls in one shared log and give
// fixed answers. viOpenDefaultRM hands out the manager session, viOpen requires it and maps two
// resource names to instrument sessions, and viQueryf looks up a reply by the command's exact text
// and copies it out through Store. Apart from the log no state is kept, so viClose does not
// invalidate a session.
constexpr ViSession kManager = 100;
constexpr ViSession kSupply = 200;
constexpr ViSession kMute = 201;

std::string& Log()
{
    static std::string log;
    return log;
}

void Note(const std::string& line)
{
    // A line feed inside a call's text becomes a backslash and an n, so that each call stays on
    // one line of the log.
    for (char c : line) Log() += c == '\n' ? std::string("\\n") : std::string(1, c);
    Log() += '\n';
}

// Commands must match to the last character: "READ?" is known only without a line feed, "*OPC?"
// only with one. Anything else gives nullptr, which viQueryf reports as a timeout.
const char* ReplyTo(const std::string& command)
{
    if (command == "*OPC?\n") return "1\n";
    if (command == "*IDN?\n") return "TEST VISA,66311B,0,1.0\n";
    if (command == "READ?" || command == "READ2?") return "0.0039\n";
    // Longer than the station's reply buffers: the count given bounds what is written.
    if (command == "MEAS:CURR?\n")
        return "0.0123                                                                  "
               "                                                                          "
               "                                                                          "
               "                                                                     \n";
    return nullptr;
}

// Serves the "%#t" format, whose arguments are a count and then a buffer. The count is the
// buffer's room on entry and the bytes written on return.
ViStatus Store(const char* reply, std::va_list& args)
{
    ViInt32* count = va_arg(args, ViInt32*);
    char* buffer = va_arg(args, char*);
    Note("read count=" + std::to_string(*count));
    // With room for 4, "0.0039\n" is cut to "0.00" and the count becomes 4. No terminating null is
    // written, so the caller must go by the count.
    const std::size_t n = std::min<std::size_t>(std::strlen(reply), static_cast<std::size_t>(*count));
    std::memcpy(buffer, reply, n);
    *count = static_cast<ViInt32>(n);
    return VI_SUCCESS;
}

} // namespace

extern "C" {

const char* TestVisaLog()
{
    // The pointer leads into the live log, so the text must be copied before another call adds to
    // it or clears it.
    return Log().c_str();
}

void TestVisaClearLog()
{
    Log().clear();
}

ViStatus viOpenDefaultRM(ViPSession vi)
{
    Note("viOpenDefaultRM");
    *vi = kManager;
    return VI_SUCCESS;
}

ViStatus viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi)
{
    Note(std::string("viOpen ") + name + " mode=" + std::to_string(mode) + " timeout=" + std::to_string(timeout));
    *vi = 0;
    // The open is already logged and the session set to 0, so a refused open leaves a log line and
    // no usable session.
    if (sesn != kManager) return VI_ERROR_INV_OBJECT;
    if (std::strcmp(name, "GPIB0::5::0::INSTR") == 0) *vi = kSupply;
    else if (std::strcmp(name, "GPIB0::6::0::INSTR") == 0) *vi = kMute;
    else return VI_ERROR_RSRC_NFOUND;
    return VI_SUCCESS;
}

ViStatus viClose(ViObject vi)
{
    Note("viClose " + std::to_string(vi));
    return VI_SUCCESS;
}

ViStatus viSetAttribute(ViObject vi, ViAttr attribute, ViAttrState value)
{
    char line[80];
    // ViAttrState is 32 or 64 bits wide depending on the platform; the cast makes it fit %llu on
    // both.
    std::snprintf(line, sizeof line, "viSetAttribute %u 0x%08X %llu", vi, attribute,
                  static_cast<unsigned long long>(value));
    Note(line);
    return VI_SUCCESS;
}

ViStatus viPrintf(ViSession vi, ViConstString format, ...)
{
    // An unsupported format returns before the arguments are touched, and leaves no line in the
    // log.
    if (std::strcmp(format, "%s") != 0) return VI_ERROR_NSUP_FMT;
    std::va_list args;
    va_start(args, format);
    Note(std::string("viPrintf ") + std::to_string(vi) + " " + va_arg(args, const char*));
    va_end(args);
    return VI_SUCCESS;
}

ViStatus viScanf(ViSession, ViConstString format, ...)
{
    if (std::strcmp(format, "%#t") != 0) return VI_ERROR_NSUP_FMT;
    std::va_list args;
    va_start(args, format);
    const ViStatus status = Store("SCANNED\n", args);
    va_end(args);
    return status;
}

ViStatus viQueryf(ViSession vi, ViConstString writeFormat, ViConstString readFormat, ...)
{
    if (std::strcmp(writeFormat, "%s") != 0 || std::strcmp(readFormat, "%#t") != 0) return VI_ERROR_NSUP_FMT;
    std::va_list args;
    va_start(args, readFormat);
    // The command is the first variable argument. Taking it here leaves the list at the count and
    // buffer, which Store takes next.
    const std::string command = va_arg(args, const char*);
    Note("viQueryf " + std::to_string(vi) + " " + command);
    const char* reply = vi == kSupply ? ReplyTo(command) : nullptr;
    // On a timeout Store is not called, so count and buffer keep their values and no "read count"
    // line is logged.
    const ViStatus status = reply != nullptr ? Store(reply, args) : VI_ERROR_TMO;
    va_end(args);
    return status;
}

ViStatus viStatusDesc(ViObject, ViStatus status, ViChar desc[])
{
    // The caller's buffer must have room for kViStatusDescSize characters, as its real size is not
    // passed.
    std::snprintf(desc, kViStatusDescSize, "test VISA status 0x%08X", static_cast<unsigned>(status));
    return VI_SUCCESS;
}

} // extern "C"
