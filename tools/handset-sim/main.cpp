// handset-sim: a simulated handset on a pseudo-terminal until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <exception>
#include <pthread.h>
#include <string_view>
#include <vector>

#include "handset_simulator.h"
#include "sim_options.h"
#include "simulator_signals.h"

// Reads the options, blocks the stop signals, then keeps one simulator alive until a stop signal
// arrives. The exit status is 2 for a bad command line, 1 when the simulator throws, and 0 for the
// help text or a normal stop.
int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    handset_sim::CommandLine cl;
    try {
        cl = handset_sim::ParseCommandLine(args);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "handset-sim: %s (see --help)\n", e.what());
        return 2;
    }
    if (cl.help) {
        std::fputs(handset_sim::HelpText().c_str(), stdout);
        return 0;
    }

    // Comes before the simulator is built, because a new thread inherits the signal mask of the
    // thread that creates it.
    const sigset_t stop = BlockStopSignals();

    try {
        handset_sim::HandsetSimulator sim(cl.options);
        std::printf("handset-sim: handset on %s (%s)", sim.LinkPath().c_str(), sim.DevicePath().c_str());
        if (!sim.PortPattern().empty()) {
            std::printf("; station: DiagPortPattern=%s, ComPort=%d", sim.PortPattern().c_str(), sim.ComPort());
        }
        std::printf("\n");
        // Output to a pipe or file is fully buffered, so without the flush this line could stay
        // unseen for the whole wait.
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stop, &signal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "handset-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
