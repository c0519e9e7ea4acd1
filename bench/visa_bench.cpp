// Benchmark of our own VISA: one "MEAS:CURR?" query, written and its answer read, over
// each transport against the supply simulator behind the matching front end (a SCPI
// socket, VXI-11, a Prologix controller on TCP and on a pseudo-terminal, the USBTMC-like
// device), and the same query from Debian's pyvisa-py in the same run against the same
// simulator. pyvisa-py has no Prologix backend and its USB backend needs libusb rather
// than the kernel's driver, so it speaks the controller's "++" commands itself on a socket
// or serial resource, and reaches the USBTMC stand-in through its serial backend on the
// same device file. Prints the median and 90th percentile of each, their ratio, and whether
// the aim is met: ours at most pyvisa-py's time, median and p90, on every transport.
//
// Usage: visa_bench [QUERIES] (default 400, after 20 unmeasured). VXI-11 needs rpcbind
// running (pyvisa-py asks the system's portmapper), as the test command starts it.
#include "builtin_visa.h"
#include "supply_reach.h"
#include "supply_simulator.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using supply_sim::SupplyFrontEnd;
using Clock = std::chrono::steady_clock;

constexpr int kWarmUp = 20;

// The pyvisa-py side: opens the resource, sets a controller up when there is one, times
// the queries and prints each one's time in microseconds.
constexpr const char* kPyvisaScript = R"(
import sys, time, pyvisa
kind, resource, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
rm = pyvisa.ResourceManager("@py")
inst = rm.open_resource(resource)
inst.timeout = 2000
if kind != "vxi11":
    inst.read_termination = "\n"
    inst.write_termination = "\n"
if kind == "prologix":
    for command in ("++mode 1", "++auto 0", "++eoi 1", "++eos 2", "++read_tmo_ms 3000", "++addr 5"):
        inst.write(command)
    def query():
        inst.write("MEAS:CURR?")
        inst.write("++read eoi")
        return inst.read()
else:
    def query():
        return inst.query("MEAS:CURR?")
times = []
for i in range(20 + count):
    start = time.perf_counter()
    query()
    if i >= 20:
        times.append((time.perf_counter() - start) * 1e6)
inst.close()
print(" ".join("%.1f" % t for t in times))
)";

struct Figures {
    double median = 0;
    double p90 = 0;
};

Figures Summary(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) return {};
    return {samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 9 / 10)]};
}

bool RpcbindRunning()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(111);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool running = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return running;
}

// Our own VISA's time for each query, in microseconds; empty when it failed.
std::vector<double> Ours(const std::string& resource, int count)
{
    const VisaFunctions& visa = BuiltinVisa();
    ViSession rm = VI_NULL;
    ViSession vi = VI_NULL;
    if (visa.viOpenDefaultRM(&rm) < 0 || visa.viOpen(rm, resource.c_str(), VI_NO_LOCK, 0, &vi) < 0) return {};
    visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, 2000);
    std::vector<double> times;
    for (int i = 0; i < kWarmUp + count; ++i) {
        char reply[256];
        ViInt32 size = sizeof reply - 1;
        const auto start = Clock::now();
        if (visa.viQueryf(vi, "%s", "%#t", "MEAS:CURR?\n", &size, reply) < 0) {
            times.clear();
            break;
        }
        if (i >= kWarmUp) times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    visa.viClose(rm);
    return times;
}

std::vector<double> Pyvisa(const std::string& kind, const std::string& resource, int count)
{
    const std::string command = "/usr/bin/python3 -c '" + std::string(kPyvisaScript) + "' " + kind + " '" + resource +
                                "' " + std::to_string(count) + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string output;
    std::array<char, 4096> chunk;
    while (std::fgets(chunk.data(), chunk.size(), pipe.get()) != nullptr) output += chunk.data();
    std::istringstream in(output);
    std::vector<double> times;
    for (double t = 0; in >> t;) times.push_back(t);
    return static_cast<int>(times.size()) == count ? times : std::vector<double>();
}

struct Transport {
    const char* name;
    SupplyFrontEnd frontEnd;
    const char* pyvisaKind;
};

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(50, std::atoi(argv[1])) : 400;
    const bool rpcbind = RpcbindRunning();
    const Transport transports[] = {{"SCPI socket", SupplyFrontEnd::Socket, "socket"},
                                    {"VXI-11", SupplyFrontEnd::Vxi11, "vxi11"},
                                    {"Prologix on TCP", SupplyFrontEnd::PrologixTcp, "prologix"},
                                    {"Prologix on a serial line", SupplyFrontEnd::PrologixPty, "prologix"},
                                    {"USBTMC device", SupplyFrontEnd::UsbtmcPty, "serial"}};
    std::printf("One MEAS:CURR? query, %d measured after %d, in microseconds\n", count, kWarmUp);
    std::printf("%-28s %10s %10s %10s %10s %8s %8s\n", "transport", "ours med", "ours p90", "pyvisa med", "pyvisa p90",
                "ratio", "p90 ratio");
    bool met = true;
    for (const auto& t : transports) {
        supply_sim::SupplySimOptions options;
        options.frontEnd = t.frontEnd;
        options.systemPortmapper = t.frontEnd == SupplyFrontEnd::Vxi11 && rpcbind;
        std::unique_ptr<supply_sim::SupplySimulator> sim;
        try {
            sim = std::make_unique<supply_sim::SupplySimulator>(options);
        } catch (const std::exception& e) {
            std::printf("%-28s the simulator did not start: %s\n", t.name, e.what());
            met = false;
            continue;
        }
        ReachSimulatedSupply(*sim);
        const Figures ours = Summary(Ours(sim->Resource(), count));
        std::string pyvisaResource = sim->Resource();
        if (t.frontEnd == SupplyFrontEnd::PrologixTcp)
            pyvisaResource = "TCPIP0::127.0.0.1::" + std::to_string(sim->Port()) + "::SOCKET";
        if (t.frontEnd == SupplyFrontEnd::PrologixPty) pyvisaResource = "ASRL" + sim->Folder() + "/ttyPROLOGIX::INSTR";
        if (t.frontEnd == SupplyFrontEnd::UsbtmcPty) pyvisaResource = "ASRL" + sim->UsbtmcDevRoot() + "/usbtmc0::INSTR";
        const bool pyvisaCan = t.frontEnd != SupplyFrontEnd::Vxi11 || rpcbind;
        const Figures theirs = pyvisaCan ? Summary(Pyvisa(t.pyvisaKind, pyvisaResource, count)) : Figures{};
        if (ours.median == 0 || theirs.median == 0) {
            std::printf("%-28s %10.1f %10.1f %s\n", t.name, ours.median, ours.p90,
                        ours.median == 0 ? "our VISA failed" : "pyvisa-py not measured (rpcbind, python3-pyvisa-py?)");
            met = false;
            continue;
        }
        const double ratio = ours.median / theirs.median;
        const double p90Ratio = ours.p90 / theirs.p90;
        met = met && ratio <= 1 && p90Ratio <= 1;
        std::printf("%-28s %10.1f %10.1f %10.1f %10.1f %8.3f %8.3f\n", t.name, ours.median, ours.p90, theirs.median,
                    theirs.p90, ratio, p90Ratio);
    }
    std::printf("Aim (ours at most pyvisa-py's time, median and p90, on every transport): %s\n",
                met ? "met" : "NOT met");
    return 0;
}
