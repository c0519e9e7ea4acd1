// The station program MEID run as a process for the tests that drive whole stations: the
// program installed into a station folder, started on Qt's offscreen platform with a
// keyboard of its own, and that keyboard. Qt's evdev keyboard input reads key events from
// a FIFO as it reads a USB scanner's from its event device; the test types, scans and
// opens the menu through it as an operator does.
#pragma once

#include "station_fixture.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// Key events into a FIFO that one station reads as its keyboard. The writer stays open, so
// a station that starts never sees its end. Qt takes only devices under /dev as
// keyboards, so the FIFO lies in /dev/shm.
class Scanner {
public:
    Scanner();
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    const std::string& Path() const { return path_; }
    bool Usable() const { return fd_ >= 0; }

    // What a killed station left unread is not for the next one.
    void Drain();
    // Empties the input box, as an operator does before scanning again.
    void Clear();
    // Scans text: upper-case letters with the shift key held, as a scanner types them.
    void Scan(const std::string& text);
    // The menu's second entry by keyboard: Alt opens the menu bar on its first entry,
    // Right moves to the next, Enter chooses it.
    void ChooseSecondMenuEntry();
    // One key pressed and released, by its code of linux/input.h.
    void Press(int code);

private:
    void Key(int code, int value);

    std::string path_;
    int fd_ = -1;
};

// The entry of a program's environment that puts its waits on the test clock (delay.h), for
// the tests of what its cycles do; the tests' build (MEID_TEST_HOOKS) reads it.
inline constexpr const char* kTestWaitClock = "MEID_TEST_WAIT_CLOCK=test";

// The program running on its station folder, its output appended to a log; killed at the end.
// environment: further "NAME=value" entries for it.
class StationProcess {
public:
    StationProcess(const std::filesystem::path& program, const std::string& scanner, const std::filesystem::path& log,
                   const std::vector<std::string>& environment = {});
    ~StationProcess() { Kill(); }
    StationProcess(const StationProcess&) = delete;
    StationProcess& operator=(const StationProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    bool Running();
    void Kill();
    // Waits up to limit for the program to end by itself: its wait status, or -1 while it
    // still runs.
    int Wait(std::chrono::steady_clock::duration limit);
    // Sends signal and waits up to limit for the program to end: its wait status, or -1
    // when it did not end in time (it is killed then).
    int Stop(int signal, std::chrono::steady_clock::duration limit);

private:
    pid_t pid_ = -1;
};

// Copies the program and the libraries it loads into the bench's station folder; the
// installed program.
std::filesystem::path InstallProgram(const StationBench& bench, const std::vector<std::filesystem::path>& files);

// The station takes entries once start-up has identified the supply and left its wait.
bool Identified(StationBench& bench);

// Pass and fail counters together, as the station folder holds them.
int CyclesCounted(const StationBench& bench);

// Waits until done holds or the time is up; false then.
template <typename Done>
bool WaitFor(Done done, std::chrono::steady_clock::duration limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
