// The station's own time in one whole stand-alone cycle against the simulated handset and
// supply (no power-key or start delay), and the floor of what such a cycle must do.
//
// Each measured cycle runs from the operator's Enter until the start command returns, its
// result file stored and its verdict painted. Its waits are what the station itself asked
// for in that cycle (the wait tally: how many and their sum); the station's own time is
// the cycle's time less that sum. A cycle that took a retry wait (an off-current measured
// again, a handset connected again), a request the handset left unanswered, or a verdict
// other than PASS makes the run fail: such a cycle says nothing about the station's own
// time.
//
// The floor is measured after each cycle in the same run: the same number of diagnostic
// round trips on the handset's pseudo-terminal (each an NV read, the largest request the
// cycle sends), the cycle's own SCPI messages sent again to the supply (a query waits for
// its reply) and as many fsyncs of a small new file in the station folder as the cycle
// made, with nothing of the station around them.
//
// Last, one cycle without a handset shows how long the link waits for answers that never
// come.
//
// Then the same for the allocated cycle (the MEID taken from the pool, checked, marked
// produced and recorded) on a fresh SQLite file and, when MEID_TEST_POSTGRESQL names a
// server, on PostgreSQL, each cycle a new handset with a serial number of its own. There
// the time the cycle spent inside the database library's calls (its fsyncs among them) is
// reported apart: it stays in the own time and its p90, but the ratio to the floor is of
// the station's own time less the library's, since the library is no floor of the
// station's work (pool_bench compares it with the bare database).
//
// Exits 0 when every part meets its aim, 3 when one does not, 1 when the run failed.
//
//   build/default/bench/cycle_bench [cycles]     (at least 50, default 60)
#include "station_database.h"
#include "station_fixture.h"
#include "test_support.h"

#include "sqllib.h"

#include "delay.h"
#include "diag_frame.h"
#include "diag_packets.h"
#include "paint_pacing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

int gFsyncs = 0;
double gLibrarySeconds = 0; // inside the database library's calls
int gInLibrary = 0;

// The database library's function of that name, of the type of this program's own.
template <typename Function>
Function LibraryFunction(Function, const char* name)
{
    const auto real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    if (real == nullptr) {
        std::fprintf(stderr, "cycle_bench: the database library has no %s\n", name);
        std::exit(1);
    }
    return real;
}

// Runs a call of the database library, its time counted in gLibrarySeconds.
template <typename Function, typename... Args>
int InLibrary(Function real, Args... args)
{
    const auto start = Clock::now();
    ++gInLibrary;
    const int result = real(args...);
    --gInLibrary;
    if (gInLibrary == 0) gLibrarySeconds += Seconds(Clock::now() - start).count();
    return result;
}

} // namespace

// Every fsync of this program, the station's included, is counted on its way to the C
// library's; those of the database library are its own work, timed with its calls.
extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (gInLibrary == 0) ++gFsyncs;
    return real(fd);
}

// The database library's calls of a cycle, timed on their way to the library; each looks
// up its own function once.
extern "C" int SQLGetMEID(char* meid, const char* project)
{
    static const auto real = LibraryFunction(&SQLGetMEID, "SQLGetMEID");
    return InLibrary(real, meid, project);
}
extern "C" int SQLCheckDuplicate(char* meid, char* readSn, const char* project)
{
    static const auto real = LibraryFunction(&SQLCheckDuplicate, "SQLCheckDuplicate");
    return InLibrary(real, meid, readSn, project);
}
extern "C" int SQL_RunSQLInstance(const char* statement)
{
    static const auto real = LibraryFunction(&SQL_RunSQLInstance, "SQL_RunSQLInstance");
    return InLibrary(real, statement);
}
extern "C" int SQL_RunSQLParams(const char* statement, int count, const char* const* values)
{
    static const auto real = LibraryFunction(&SQL_RunSQLParams, "SQL_RunSQLParams");
    return InLibrary(real, statement, count, values);
}
extern "C" int SQL_GetMEIDBlockFromSQL(const char* project, const char* condition, MEIDBlockRecord* record, int index,
                                       int* count)
{
    static const auto real = LibraryFunction(&SQL_GetMEIDBlockFromSQL, "SQL_GetMEIDBlockFromSQL");
    return InLibrary(real, project, condition, record, index, count);
}
extern "C" int SQL_GetMEIDBlockInfoFromSQL(const char* condition, MEIDBlockInfoRecord* record, int index, int* count)
{
    static const auto real = LibraryFunction(&SQL_GetMEIDBlockInfoFromSQL, "SQL_GetMEIDBlockInfoFromSQL");
    return InLibrary(real, condition, record, index, count);
}
extern "C" int SQL_GetProjectFromSQL(const char* project, const char* condition, ProjectRecord* record, int index,
                                     int* count)
{
    static const auto real = LibraryFunction(&SQL_GetProjectFromSQL, "SQL_GetProjectFromSQL");
    return InLibrary(real, project, condition, record, index, count);
}

namespace {

constexpr int kMinCycles = 50;
constexpr int kDefaultCycles = 60;

struct Cycle {
    double own = 0;          // seconds of the station's own
    double floor = 0;        // seconds of the floor measured after it
    double waitCpu = 0;      // processor seconds spent inside the waits, painting excluded
    double waitPaintCpu = 0; // processor seconds of the paints made inside the waits
    int paints = 0;          // paints of the window from Enter to the verdict
    double paintCpu = 0;     // processor seconds of those paints
    double late = 0;         // the latest end of a wait after its deadline
    double library = 0;      // seconds inside the database library's calls, part of own
    WaitTally waits;
    int roundTrips = 0;
    int queries = 0;
    int writes = 0;
    int fsyncs = 0;
};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "cycle_bench: %s\n", why.c_str());
    std::exit(1);
}

void WriteAll(int fd, const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 1000);
            continue;
        }
        if (n <= 0) Fail("floor: write failed");
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Reads until the byte 'last' ends what arrived after at least one other byte.
void ReadThrough(int fd, std::uint8_t last)
{
    std::uint8_t buffer[512];
    std::size_t seen = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) Fail("floor: no answer");
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EAGAIN) continue;
        if (n <= 0) Fail("floor: read failed");
        seen += static_cast<std::size_t>(n);
        if (buffer[n - 1] == last && seen > 1) return;
    }
}

double HandsetRoundTrips(const std::string& link, int count)
{
    const Fd fd(::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    termios tio{};
    if (fd.Get() < 0 || ::tcgetattr(fd.Get(), &tio) != 0) Fail("floor: cannot open the handset's port");
    ::cfmakeraw(&tio);
    ::tcsetattr(fd.Get(), TCSANOW, &tio);
    std::vector<std::uint8_t> frame{diag::kFlag};
    const auto body = diag::EncodeFrame(diag::BuildNvRequest(diag::kCmdNvRead, 0, {}));
    frame.insert(frame.end(), body.begin(), body.end());
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        WriteAll(fd.Get(), frame.data(), frame.size());
        ReadThrough(fd.Get(), diag::kFlag);
    }
    return Seconds(Clock::now() - start).count();
}

double SupplyMessages(std::uint16_t port, const std::vector<std::string>& messages)
{
    const Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd.Get() < 0 || ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        Fail("floor: cannot reach the supply");
    const int on = 1;
    ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const auto start = Clock::now();
    for (const std::string& message : messages) {
        WriteAll(fd.Get(), reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
        if (message.find('?') != std::string::npos) ReadThrough(fd.Get(), '\n');
    }
    return Seconds(Clock::now() - start).count();
}

double Fsyncs(const std::filesystem::path& dir, int count)
{
    const std::string record(600, 'x');
    double spent = 0;
    for (int i = 0; i < count; ++i) {
        const std::string path = (dir / ("floor" + std::to_string(i) + ".tmp")).string();
        const Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (fd.Get() < 0) Fail("floor: cannot make a file");
        WriteAll(fd.Get(), reinterpret_cast<const std::uint8_t*>(record.data()), record.size());
        const auto start = Clock::now();
        if (fsync(fd.Get()) != 0) Fail("floor: fsync failed");
        spent += Seconds(Clock::now() - start).count();
        ::unlink(path.c_str());
    }
    return spent;
}

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const std::size_t at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

template <class Field>
double Median(const std::vector<Cycle>& cycles, Field field)
{
    std::vector<double> values;
    for (const Cycle& c : cycles) values.push_back(field(c));
    return Percentile(values, 0.5);
}

// One cycle on a handset made empty again. Stand-alone, for a fresh MEID: the operator
// types first and lets the window settle, then the clock runs from Enter to the verdict.
// Allocated, for a new handset (a serial number of its own): from the click on Start.
Cycle RunCycle(StationBench& bench, unsigned serial, bool allocated = false)
{
    bench.Handset().EraseItem(1943);
    bench.Handset().SetProcessCtrl({1, 1, 0, 0, 0, 0, 0, 0});
    char meid[16];
    std::snprintf(meid, sizeof meid, "A0000000%06X", serial % 0x1000000u);
    if (allocated) {
        auto digit = [&](int at) { return static_cast<std::uint8_t>((serial >> (4 * at)) & 0xF); };
        bench.Handset().SetSerialNumber({1, 2, digit(4), digit(3), digit(2), digit(1), digit(0)});
    } else {
        bench.TypeMeid(meid);
    }
    Delay(0.05);
    bench.Handset().ClearRequests();
    bench.Supply().ClearCommands();
    TakeWaitTally();
    gFsyncs = 0;
    gLibrarySeconds = 0;
    const PaintTally paintsBefore = PaintTallySoFar();

    const auto start = Clock::now();
    if (allocated) bench.ClickStart();
    else bench.PressEnter();
    const double elapsed = Seconds(Clock::now() - start).count();
    const PaintTally paintsAfter = PaintTallySoFar();

    Cycle c;
    c.waits = TakeWaitTally();
    c.fsyncs = gFsyncs;
    c.own = elapsed - c.waits.seconds;
    c.waitCpu = c.waits.cpuSeconds - c.waits.paintCpuSeconds;
    c.waitPaintCpu = c.waits.paintCpuSeconds;
    c.paints = paintsAfter.paints - paintsBefore.paints;
    c.paintCpu = paintsAfter.cpuSeconds - paintsBefore.cpuSeconds;
    c.late = c.waits.maxLateSeconds;
    c.library = gLibrarySeconds;
    if (bench.Verdict() != "PASS") {
        std::string rows;
        for (const TableRow& row : bench.Table())
            if (row.result != "PASS") rows += "; " + row.text + " " + row.result;
        Fail(std::string("a cycle did not pass (") + (allocated ? "allocated" : meid) + rows + ")");
    }
    if (c.waits.retries > 0) Fail("a cycle took a retry wait (" + std::to_string(c.waits.retries) + "): not counted");
    for (const auto& request : bench.Handset().Requests()) {
        if (!request.answered) Fail("the handset left a request of the cycle unanswered");
        ++c.roundTrips;
    }
    const std::vector<std::string> messages = bench.Supply().Commands();
    for (const std::string& message : messages) (message.find('?') != std::string::npos ? c.queries : c.writes)++;

    c.floor = HandsetRoundTrips(bench.Handset().LinkPath(), c.roundTrips) +
              SupplyMessages(bench.Supply().Port(), messages) + Fsyncs(bench.ProgramDir(), c.fsyncs);
    return c;
}

// A cycle without a handset on the fixture, which ends with error 2 after ten
// reconnections: its time less the waits it asked for (those before each reconnection
// included) is the waiting for version answers that never come, which should stay near
// 3 s (ten requests of 300 ms).
double MissingHandsetCycle(StationBench& bench)
{
    bench.Handset().SetSilent(true);
    bench.TypeMeid("A0000000002329");
    TakeWaitTally();
    const auto start = Clock::now();
    bench.PressEnter();
    const double elapsed = Seconds(Clock::now() - start).count();
    const WaitTally waits = TakeWaitTally();
    bench.Handset().SetSilent(false);
    if (bench.Verdict() != "FAIL") Fail("the cycle without a handset did not fail");
    return elapsed - waits.seconds;
}

// Prints the figures of the measured cycles; whether the aim is met.
bool Report(const std::vector<Cycle>& measured)
{
    std::vector<double> own;
    for (const Cycle& c : measured) own.push_back(c.own);
    const Cycle& first = measured.front();
    const double ownMedian = Percentile(own, 0.5);
    const double ownP90 = Percentile(own, 0.9);
    const double floor = Median(measured, [](const Cycle& c) { return c.floor; });
    const double library = Median(measured, [](const Cycle& c) { return c.library; });
    const double station = Median(measured, [](const Cycle& c) { return c.own - c.library; });
    const double waitCpu = Median(measured, [](const Cycle& c) { return c.waitCpu; });
    const double waitPaintCpu = Median(measured, [](const Cycle& c) { return c.waitPaintCpu; });
    const double paints = Median(measured, [](const Cycle& c) { return c.paints; });
    const double paintCpu = Median(measured, [](const Cycle& c) { return c.paintCpu; });
    const double late = Median(measured, [](const Cycle& c) { return c.late; });
    double latest = 0;
    for (const Cycle& c : measured) latest = std::max(latest, c.late);

    std::printf("cycles measured            %zu (after 1 warm-up), all passed, no retry wait\n", measured.size());
    std::printf("waits asked per cycle      %d, %.3f s in all (the station's own wait calls)\n", first.waits.waits,
                first.waits.seconds);
    std::printf("own time (cycle - waits)   median %.2f ms, p90 %.2f ms\n", ownMedian * 1e3, ownP90 * 1e3);
    if (library > 0)
        std::printf("database library           median %.2f ms of the own time; without it %.2f ms\n", library * 1e3,
                    station * 1e3);
    std::printf("floor                      median %.2f ms (%d round trips, %d queries, %d writes, %d fsyncs)\n",
                floor * 1e3, first.roundTrips, first.queries, first.writes, first.fsyncs);
    std::printf("ratio own / floor          %.2f (median %sover median), %.2f ms of the station's own beyond it\n",
                station / floor, library > 0 ? "less the library's " : "", (station - floor) * 1e3);
    std::printf("paints per cycle           median %.0f, %.2f ms of processor time\n", paints, paintCpu * 1e3);
    std::printf("processor time in waits    median %.2f ms per cycle waiting, %.2f ms painting\n", waitCpu * 1e3,
                waitPaintCpu * 1e3);
    std::printf("wait end past deadline     median %.3f ms, at most %.3f ms\n", late * 1e3, latest * 1e3);
    const bool met = station <= 3 * floor && ownP90 <= 0.020 && waitCpu < 0.005;
    std::printf("aim (median %s<= 3 x floor, p90 <= 20 ms, waits < 5 ms processor)  %s\n",
                library > 0 ? "less the library " : "", met ? "met" : "NOT met");
    std::fflush(stdout);
    return met;
}

// cycles allocated cycles of a station connected to a fresh database of backend, on a
// pool larger than they take; whether the aim is met.
bool AllocatedCycles(Backend backend, const char* name, int cycles)
{
    StationDatabase database;
    {
        const SetUpLock lock;
        const std::string problem = SetUpStationDatabase(backend, database);
        if (!problem.empty()) Fail(std::string(name) + ": " + problem);
    }
    StationBench bench("66309D", "BENCH");
    bench.UseRealClock();
    StationFolder& station = bench.Station();
    station.Set("ConnectServer", "1");
    station.Set("AutoAllocateMEID", "1");
    station.SetCommon("LabelPrinter", "file:" + (bench.ProgramDir() / "label.out").string());
    station.SetProductLine("ServerName", database.server);
    station.SetProductLine("UserID", database.user);
    station.SetProductLine("Password", database.password);
    WriteTextFile((bench.ProgramDir() / "config" / "BENCH" / "label_BENCH.txt").string(), "<MEIDC>\r\n");
    char start[16] = "A0000000100000";
    char end[16] = "A0000000100FFF";
    if (SQLConnect(database.server.c_str(), "REVEZA", database.user.c_str(), database.password.c_str()) != 0 ||
        SQL_CreateTable("BENCH") != 0 || SQLAllocateMEID(start, end, "BENCH", "BENCH") != 0)
        Fail(std::string(name) + ": the pool cannot be made");
    SQLDisConnect();
    std::vector<Cycle> measured;
    const int result = bench.RunOperator([&] {
        unsigned serial = 0x200000;
        RunCycle(bench, serial++, true);
        for (int i = 0; i < cycles; ++i) measured.push_back(RunCycle(bench, serial++, true));
    });
    if (result != 0 || static_cast<int>(measured.size()) != cycles)
        Fail(std::string(name) + ": the station did not run");
    std::printf("\nallocated cycle, %s\n", name);
    return Report(measured);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : kDefaultCycles;
    if (cycles < kMinCycles) Fail("at least " + std::to_string(kMinCycles) + " cycles");

    std::vector<Cycle> measured;
    double missingHandset = 0;
    {
        StationBench bench;
        bench.UseRealClock();
        const int result = bench.RunOperator([&] {
            unsigned serial = 0x100000;
            RunCycle(bench, serial++); // warm-up: files made, caches filled
            for (int i = 0; i < cycles; ++i) measured.push_back(RunCycle(bench, serial++));
            missingHandset = MissingHandsetCycle(bench);
        });
        if (result != 0 || static_cast<int>(measured.size()) != cycles) Fail("the station did not run");
    }
    std::printf("stand-alone cycle\n");
    bool met = Report(measured);
    std::printf("cycle without a handset    %.3f s beyond its waits (unanswered version requests)\n", missingHandset);

    met = AllocatedCycles(Backend::kSqlite, "SQLite", cycles) && met;
    if (std::getenv("MEID_TEST_POSTGRESQL") != nullptr)
        met = AllocatedCycles(Backend::kPostgresql, "PostgreSQL", cycles) && met;
    else std::printf("\nallocated cycle, PostgreSQL: skipped (no MEID_TEST_POSTGRESQL server)\n");
    // 3 when an aim is not met; a run that failed has ended with 1.
    return met ? 0 : 3;
}
