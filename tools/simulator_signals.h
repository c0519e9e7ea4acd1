// How a simulator waits to be stopped: Ctrl-C, a kill or the end of its terminal. The
// signals are blocked before any serving thread starts, so only the waiting thread takes
// them and the simulator can end cleanly (links and files removed, memory saved).
#pragma once

#include <pthread.h>
#include <signal.h>

// Blocks the stop signals for this thread and the threads it starts from now on.
inline sigset_t BlockStopSignals()
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    return stop;
}
