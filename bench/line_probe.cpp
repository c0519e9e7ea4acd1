// The line benchmark's probe, preloaded into each station program (LD_PRELOAD): it stands
// in front of the SQL library's SQLGetMEID, SQLCheckDuplicate, SQL_RunSQLInstance and SQL_RunSQLParams and of
// SQLite's sqlite3_busy_handler, passes every call on to the real one and adds its count and
// time to the counters of line_probe.h.
#include "line_probe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>

namespace {

using Clock = std::chrono::steady_clock;

ProbeCounters* Counters()
{
    static ProbeCounters* counters = []() -> ProbeCounters* {
        const char* path = std::getenv("MEID_LINE_PROBE");
        if (path == nullptr) return nullptr;
        const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return nullptr;
        void* shared = ::ftruncate(fd, sizeof(ProbeCounters)) == 0
                           ? ::mmap(nullptr, sizeof(ProbeCounters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                           : MAP_FAILED;
        ::close(fd);
        return shared == MAP_FAILED ? nullptr : static_cast<ProbeCounters*>(shared);
    }();
    return counters;
}

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Runs the real call and counts it.
template <typename Call>
int Timed(ProbeCall which, Call call)
{
    const auto start = Clock::now();
    const int result = call();
    if (ProbeCounters* c = Counters()) {
        c->calls[which] += 1;
        c->nanoseconds[which] += static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
        if (which == kProbeGetMeid && result == 0) c->claims += 1;
    }
    return result;
}

using BusyHandler = int (*)(void*, int);
struct BusyWrap {
    BusyHandler handler;
    void* argument;
};

int CountedBusy(void* wrapped, int tries)
{
    const auto* wrap = static_cast<const BusyWrap*>(wrapped);
    const auto start = Clock::now();
    const int again = wrap->handler(wrap->argument, tries);
    if (ProbeCounters* c = Counters()) {
        c->busyCalls += 1;
        c->busyNanoseconds += static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    }
    return again;
}

} // namespace

extern "C" {

int SQLGetMEID(char* meid, const char* project)
{
    static const auto real = Next<int (*)(char*, const char*)>("SQLGetMEID");
    return Timed(kProbeGetMeid, [&] { return real(meid, project); });
}

int SQLCheckDuplicate(char* meid, char* sn, const char* project)
{
    static const auto real = Next<int (*)(char*, char*, const char*)>("SQLCheckDuplicate");
    return Timed(kProbeCheckDuplicate, [&] { return real(meid, sn, project); });
}

int SQL_RunSQLInstance(const char* statement)
{
    static const auto real = Next<int (*)(const char*)>("SQL_RunSQLInstance");
    return Timed(kProbeRunStatement, [&] { return real(statement); });
}

int SQL_RunSQLParams(const char* statement, int count, const char* const* values)
{
    static const auto real = Next<int (*)(const char*, int, const char* const*)>("SQL_RunSQLParams");
    return Timed(kProbeRunStatement, [&] { return real(statement, count, values); });
}

// A handler stays in place for as long as its connection lives; a station opens a handful of
// connections in its life, and every wrap is kept until the program ends.
int sqlite3_busy_handler(void* db, BusyHandler handler, void* argument)
{
    using Install = int (*)(void*, BusyHandler, void*);
    // The ODBC driver manager loads SQLite with its driver, out of the program's own scope.
    static const auto real = [] {
        void* sqlite = ::dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        return reinterpret_cast<Install>(sqlite != nullptr ? ::dlsym(sqlite, "sqlite3_busy_handler") : nullptr);
    }();
    static std::deque<BusyWrap> wraps;
    if (real == nullptr) return 1; // SQLITE_ERROR
    if (handler == nullptr) return real(db, nullptr, nullptr);
    wraps.push_back({handler, argument});
    return real(db, CountedBusy, &wraps.back());
}
}
