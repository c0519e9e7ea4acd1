// SIGTERM and SIGINT as the station's Quit: a service manager's stop and Ctrl-C in a
// terminal end the station as the operator's Quit does, a running cycle first. The
// signals are blocked in every thread of the program, and one watching thread takes them
// and hands the stop to the event loop, where no signal handler can run station code.
#pragma once

#include <functional>
#include <thread>

// Blocks SIGTERM and SIGINT for the calling thread and every thread started from it later.
// main calls it first, before any thread exists; until a StopSignalWatch runs, a stop
// signal waits.
void BlockStopSignals();

// While it lives, each SIGTERM or SIGINT runs stop on the event loop (posted to it). Does
// nothing unless BlockStopSignals ran first.
class StopSignalWatch {
public:
    explicit StopSignalWatch(std::function<void()> stop);
    ~StopSignalWatch();
    StopSignalWatch(const StopSignalWatch&) = delete;
    StopSignalWatch& operator=(const StopSignalWatch&) = delete;

private:
    int signals_ = -1; // signalfd of the stop signals
    int wake_ = -1;    // eventfd that ends the watch
    std::thread watcher_;
};
