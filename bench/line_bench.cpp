// The line's throughput as it grows: N real station programs (1, 2, 4, 8, 16 unless named)
// on one product's MEID pool in the allocated mode, each with its own simulated handset and
// supply and started from the menu as the soak test starts it, on one SQLite file and on
// one PostgreSQL database. Each station runs one warm-up cycle and then M measured cycles
// (default 8), starting its next cycle 100 ms after the last was counted (the operator's
// hands), without waiting for the others. The settings hold no power-key or power-on delay;
// the waits the settings cannot remove stay in every cycle: 0.2 s as the supply is powered,
// 1.0 s before the checks, 1.0 s after the power key, 1.0 s after the label file and 0.5 s
// at the end (3.7 s in all).
//
// For each backend and N it prints the line's cycles per second and the database's claims
// per second (MEIDs taken from the pool per second) over the measured window, and what it
// measured about the limits: the mean cycle, the time the station spent inside its calls of
// the SQL library per cycle (its share of the cycle, and the mean SQLGetMEID), SQLite's busy
// waits (calls of the driver's busy handler per claim and their time per cycle), and the
// processor cores in use: by the stations, by this program (the simulators), by the
// PostgreSQL server (when its postmaster's pid is in MEID_LINE_BENCH_POSTGRESQL_PID) and by
// the whole machine. A probe preloaded into every station counts its calls. Last, for each
// backend, the N after which the cycles per second grow less than 10 % and the measured
// reason. After each run the line is checked as the soak test checks it: no MEID in two
// handsets or two records, every produced MEID in one handset, pool and station folders in
// agreement.
//
//   build/default/bench/line_bench [cycles [N ...]]
//   bench/line-bench.sh [cycles [N ...]]     (starts a throwaway PostgreSQL server first)
//
// PostgreSQL is measured when MEID_TEST_POSTGRESQL names a server (host:port, with
// MEID_TEST_POSTGRESQL_USER and MEID_TEST_POSTGRESQL_PASSWORD), as for the tests.
#include "line_probe.h"
#include "sqllib.h"
#include "station_database.h"
#include "station_line.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultCycles = 8;
constexpr auto kPause = 100ms;
constexpr double kFixedWaits = 3.7;

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "line_bench: %s\n", why.c_str());
    std::exit(1);
}

double Ticks()
{
    static const double perSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return perSecond;
}

// The fields of a process's stat line after its name, from the third (its state) on;
// nothing when the process is gone.
std::vector<std::string> StatFields(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::vector<std::string> fields;
    const std::size_t close = std::getline(in, line) ? line.rfind(')') : std::string::npos;
    if (close == std::string::npos || close + 2 > line.size()) return fields;
    std::istringstream words(line.substr(close + 2));
    for (std::string word; words >> word;) fields.push_back(word);
    return fields;
}

// Processor seconds of a process: user and system time, fields 14 and 15 of its stat line.
double ProcessCpu(pid_t pid)
{
    const std::vector<std::string> fields = StatFields(pid);
    if (fields.size() < 13) return 0;
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / Ticks();
}

pid_t ParentOf(pid_t pid)
{
    const std::vector<std::string> fields = StatFields(pid);
    return fields.size() < 2 ? 0 : std::atoi(fields[1].c_str());
}

// The PostgreSQL server's processor seconds: its postmaster and every process it started.
double ServerCpu(pid_t postmaster)
{
    if (postmaster <= 0) return 0;
    double sum = ProcessCpu(postmaster);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::atoi(name.c_str());
        if (ParentOf(pid) == postmaster) sum += ProcessCpu(pid);
    }
    return sum;
}

// The machine's busy and total processor seconds so far, from the first line of /proc/stat.
struct MachineCpu {
    double busy = 0;
    double total = 0;
};

MachineCpu Machine()
{
    std::ifstream in("/proc/stat");
    std::string cpu;
    in >> cpu;
    MachineCpu m;
    for (int i = 0; i < 8; ++i) {
        double ticks = 0;
        in >> ticks;
        m.total += ticks;
        if (i != 3 && i != 4) m.busy += ticks; // all but idle and iowait
    }
    m.busy /= Ticks();
    m.total /= Ticks();
    return m;
}

double OwnCpu()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The counters file of one station's probe, mapped here for reading.
class ProbeFile {
public:
    explicit ProbeFile(std::string path) : path_(std::move(path))
    {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        if (::ftruncate(fd, sizeof(ProbeCounters)) == 0) {
            void* shared = ::mmap(nullptr, sizeof(ProbeCounters), PROT_READ, MAP_SHARED, fd, 0);
            if (shared != MAP_FAILED) counters_ = static_cast<const ProbeCounters*>(shared);
        }
        ::close(fd);
    }
    ProbeFile(const ProbeFile&) = delete;
    ProbeFile& operator=(const ProbeFile&) = delete;
    ~ProbeFile()
    {
        if (counters_ != nullptr) ::munmap(const_cast<ProbeCounters*>(counters_), sizeof(ProbeCounters));
        ::unlink(path_.c_str());
    }
    const std::string& Path() const { return path_; }
    const ProbeCounters* Counters() const { return counters_; }

private:
    std::string path_;
    const ProbeCounters* counters_ = nullptr;
};

// The probes' sums over the line.
struct ProbeSums {
    double databaseSeconds = 0; // inside the three calls
    double claimSeconds = 0;    // inside SQLGetMEID
    double claimCalls = 0;
    double claims = 0;
    double busyCalls = 0;
    double busySeconds = 0;
};

ProbeSums Sum(const std::vector<std::unique_ptr<ProbeFile>>& probes)
{
    ProbeSums sums;
    for (const auto& probe : probes) {
        const ProbeCounters* c = probe->Counters();
        for (int call = 0; call < kProbeCalls; ++call)
            sums.databaseSeconds += static_cast<double>(c->nanoseconds[call]) / 1e9;
        sums.claimSeconds += static_cast<double>(c->nanoseconds[kProbeGetMeid]) / 1e9;
        sums.claimCalls += static_cast<double>(c->calls[kProbeGetMeid]);
        sums.claims += static_cast<double>(c->claims);
        sums.busyCalls += static_cast<double>(c->busyCalls);
        sums.busySeconds += static_cast<double>(c->busyNanoseconds) / 1e9;
    }
    return sums;
}

// Everything measured at one moment of a run.
struct Snapshot {
    Clock::time_point at;
    ProbeSums probes;
    double stationsCpu = 0;
    double ownCpu = 0;
    double serverCpu = 0;
    MachineCpu machine;
};

struct Point {
    int stations = 0;
    int cycles = 0; // measured, over the line
    double window = 0;
    double cyclesPerSecond = 0;
    double claimsPerSecond = 0;
    double meanCycle = 0;
    double databasePerCycle = 0;
    double claimMs = 0;
    double busyPerClaim = 0;
    double busyMsPerCycle = 0;
    double stationCores = 0;
    double simulatorCores = 0;
    double serverCores = 0;
    double machineCores = 0;
    std::vector<std::string> problems;
};

class Run {
public:
    Run(Backend backend, const LineDatabase& login, int stations, int cycles, std::string probeLibrary,
        pid_t postmaster)
        : backend_(backend), login_(login), stations_(stations), cycles_(cycles),
          probeLibrary_(std::move(probeLibrary)), postmaster_(postmaster)
    {
    }

    Point Measure()
    {
        SetUp();
        for (int s = 0; s < stations_; ++s) {
            probes_.push_back(std::make_unique<ProbeFile>("/dev/shm/meid-line-probe-" + std::to_string(::getpid()) +
                                                          "-" + std::to_string(s)));
            if (probes_.back()->Counters() == nullptr) Fail("cannot make the probe's file " + probes_.back()->Path());
            line_.push_back(std::make_unique<LineStation>(product_, login_, s));
        }
        for (int s = 0; s < stations_; ++s) {
            Check(line_[s]->Launch({"LD_PRELOAD=" + probeLibrary_, "MEID_LINE_PROBE=" + probes_[s]->Path()}), s);
        }
        for (int s = 0; s < stations_; ++s) Check(line_[s]->WaitReady(), s);

        std::vector<double> seconds;
        RunCycles(1, seconds); // warm-up: files made, caches filled, connections used
        seconds.clear();
        const Snapshot before = Take();
        RunCycles(cycles_, seconds);
        const Snapshot after = Take();
        for (auto& station : line_) station->Kill();

        Point p;
        p.stations = stations_;
        p.cycles = static_cast<int>(seconds.size());
        p.window = std::chrono::duration<double>(after.at - before.at).count();
        p.cyclesPerSecond = p.cycles / p.window;
        const double claims = after.probes.claims - before.probes.claims;
        p.claimsPerSecond = claims / p.window;
        double sum = 0;
        for (const double s : seconds) sum += s;
        p.meanCycle = sum / p.cycles;
        p.databasePerCycle = (after.probes.databaseSeconds - before.probes.databaseSeconds) / p.cycles;
        const double claimCalls = after.probes.claimCalls - before.probes.claimCalls;
        p.claimMs = claimCalls > 0 ? 1e3 * (after.probes.claimSeconds - before.probes.claimSeconds) / claimCalls : 0;
        p.busyPerClaim = claims > 0 ? (after.probes.busyCalls - before.probes.busyCalls) / claims : 0;
        p.busyMsPerCycle = 1e3 * (after.probes.busySeconds - before.probes.busySeconds) / p.cycles;
        p.stationCores = (after.stationsCpu - before.stationsCpu) / p.window;
        p.simulatorCores = (after.ownCpu - before.ownCpu) / p.window;
        p.serverCores = (after.serverCpu - before.serverCpu) / p.window;
        const double total = after.machine.total - before.machine.total;
        p.machineCores = total > 0 ? (after.machine.busy - before.machine.busy) / total *
                                         static_cast<double>(std::thread::hardware_concurrency())
                                   : 0;

        LineRecords records;
        const std::string unread = ReadLineRecords(login_, product_, records);
        if (!unread.empty()) p.problems.push_back(unread);
        else p.problems = LineProblems(line_, records, cycles_ + 1, PoolSize());
        return p;
    }

private:
    std::size_t PoolSize() const { return static_cast<std::size_t>(stations_ * (cycles_ + 1) + 4); }

    // A product of the run's own, its pool just large enough.
    void SetUp()
    {
        product_ = "LB" + std::to_string(::getpid() % 100000) + "N" + std::to_string(stations_) +
                   (backend_ == Backend::kSqlite ? "L" : "P");
        const std::string why = MakeLinePool(login_, product_, PoolSize());
        if (!why.empty()) Fail(why);
    }

    void Check(const std::string& why, int station) const
    {
        if (!why.empty()) Fail("station " + std::to_string(station) + " of " + std::to_string(stations_) + ": " + why);
    }

    // Each station runs count cycles, each begun as soon as its last one was counted.
    void RunCycles(int count, std::vector<double>& seconds)
    {
        std::vector<int> left(line_.size(), count);
        for (std::size_t s = 0; s < line_.size(); ++s) line_[s]->BeginCycle(serial_[s]++, 0ms);
        for (std::size_t running = line_.size(); running > 0;) {
            for (std::size_t s = 0; s < line_.size(); ++s) {
                if (left[s] == 0) continue;
                LineCycle ended;
                std::string why;
                if (!line_[s]->PollCycle(ended, why)) continue;
                Check(why, static_cast<int>(s));
                if (!ended.passed) Fail("a cycle of station " + std::to_string(s) + " failed");
                seconds.push_back(ended.seconds);
                if (--left[s] == 0) --running;
                else line_[s]->BeginCycle(serial_[s]++, std::chrono::duration_cast<std::chrono::milliseconds>(kPause));
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    Snapshot Take() const
    {
        Snapshot s;
        s.at = Clock::now();
        s.probes = Sum(probes_);
        for (const auto& station : line_)
            s.stationsCpu += station->Process() != nullptr ? ProcessCpu(station->Process()->Pid()) : 0;
        s.ownCpu = OwnCpu();
        s.serverCpu = backend_ == Backend::kPostgresql ? ServerCpu(postmaster_) : 0;
        s.machine = Machine();
        return s;
    }

    Backend backend_;
    LineDatabase login_;
    int stations_;
    int cycles_;
    std::string probeLibrary_;
    pid_t postmaster_;
    std::string product_;
    std::vector<std::unique_ptr<ProbeFile>> probes_;
    std::vector<std::unique_ptr<LineStation>> line_;
    std::vector<int> serial_ = std::vector<int>(static_cast<std::size_t>(stations_), 0);
};

// Where the line stops growing, and the measured reason.
void Conclude(const char* backend, const std::vector<Point>& points)
{
    const Point& one = points.front();
    const double cores = static_cast<double>(std::thread::hardware_concurrency());
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[i + 1];
        const double growth = b.cyclesPerSecond / a.cyclesPerSecond - 1;
        if (growth >= 0.10) continue;
        std::printf("%s: the line stops growing after N = %d (%+.0f %% cycles/s from N = %d to N = %d)\n", backend,
                    a.stations, growth * 100, a.stations, b.stations);
        const double grown = b.meanCycle - one.meanCycle;
        const double inDatabase = b.databasePerCycle - one.databasePerCycle;
        if (b.machineCores >= 0.9 * cores) {
            std::printf("  measured reason: the processor; at N = %d the machine had %.1f of %.0f cores busy "
                        "(stations %.1f, simulators %.1f, server %.1f)\n",
                        b.stations, b.machineCores, cores, b.stationCores, b.simulatorCores, b.serverCores);
        } else if (inDatabase >= 0.5 * grown) {
            std::printf("  measured reason: the database; of the %.2f s the cycle grew since N = 1, %.2f s are "
                        "spent in its calls (SQLGetMEID %.1f ms, %.1f busy waits per claim)\n",
                        grown, inDatabase, b.claimMs, b.busyPerClaim);
        } else {
            std::printf("  measured reason: the stations' own work outside the database; the cycle grew %.2f s "
                        "since N = 1, %.2f s of it in the database, with %.1f of %.0f cores busy\n",
                        grown, inDatabase, b.machineCores, cores);
        }
        return;
    }
    const Point& last = points.back();
    std::printf("%s: the line still grows at N = %d; each cycle is mostly its fixed waits (%.1f s of %.2f s), "
                "the database takes %.1f %% of it, and the machine had %.1f of %.0f cores busy\n",
                backend, last.stations, kFixedWaits, last.meanCycle, 100 * last.databasePerCycle / last.meanCycle,
                last.machineCores, cores);
}

} // namespace

int main(int argc, char** argv)
{
    const int cycles = argc > 1 ? std::atoi(argv[1]) : kDefaultCycles;
    if (cycles < 1) Fail("at least one cycle");
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1, 2, 4, 8, 16};
    for (const int n : sizes)
        if (n < 1 || n > 36) Fail("from 1 to 36 stations");

    const fs::path probe = fs::read_symlink("/proc/self/exe").parent_path() / LINE_PROBE_NAME;
    if (!fs::exists(probe)) Fail("the probe " + probe.string() + " is missing");
    const char* postmaster = std::getenv("MEID_LINE_BENCH_POSTGRESQL_PID");
    std::vector<Backend> backends{Backend::kSqlite};
    if (std::getenv("MEID_TEST_POSTGRESQL") != nullptr) backends.push_back(Backend::kPostgresql);
    else std::printf("PostgreSQL left out: no MEID_TEST_POSTGRESQL (bench/line-bench.sh starts a server)\n");

    std::printf("%d measured cycles per station after one warm-up, the next begun %lld ms after the last was "
                "counted; fixed waits %.1f s per cycle\n",
                cycles, static_cast<long long>(kPause.count()), kFixedWaits);
    std::printf("%-10s %3s %6s %7s %9s %8s %7s %7s %8s %7s %7s %7s  %s\n", "backend", "N", "cycles", "window",
                "cycles/s", "claims/s", "cycle", "db", "db share", "claim", "busy/cl", "busy",
                "cores: stations sims server machine");
    bool whole = true;
    for (const Backend backend : backends) {
        const char* name = backend == Backend::kSqlite ? "SQLite" : "PostgreSQL";
        std::vector<Point> points;
        for (const int n : sizes) {
            // A database of each run's own (an SQLite file, or a login and schema of its
            // own): an MEID is one handset's across all pools of a database, and every
            // run's pool holds the same MEIDs.
            StationDatabase database;
            {
                const SetUpLock lock;
                const std::string why = SetUpStationDatabase(backend, database);
                if (!why.empty()) Fail(why);
            }
            const LineDatabase login{database.server, database.user, database.password};
            Run run(backend, login, n, cycles, probe.string(), postmaster != nullptr ? std::atoi(postmaster) : 0);
            const Point p = run.Measure();
            std::printf("%-10s %3d %6d %6.1fs %9.3f %8.3f %6.2fs %5.1fms %7.2f%% %5.1fms %7.2f %5.1fms  %14.3f %5.3f "
                        "%6.3f %7.2f\n",
                        name, p.stations, p.cycles, p.window, p.cyclesPerSecond, p.claimsPerSecond, p.meanCycle,
                        p.databasePerCycle * 1e3, 100 * p.databasePerCycle / p.meanCycle, p.claimMs, p.busyPerClaim,
                        p.busyMsPerCycle, p.stationCores, p.simulatorCores, p.serverCores, p.machineCores);
            std::fflush(stdout);
            for (const std::string& problem : p.problems) std::printf("  LINE NOT WHOLE: %s\n", problem.c_str());
            whole = whole && p.problems.empty();
            points.push_back(p);
        }
        if (points.size() > 1) Conclude(name, points);
    }
    std::printf("line checks (no MEID in two handsets or records, each produced MEID in one handset, pool, result "
                "files and counters in agreement): %s\n",
                whole ? "held after every run" : "FAILED");
    return whole ? 0 : 1;
}
