// The station program as a process and its keyboard FIFO; see station_process.h.
#include "station_process.h"

#include "station_audit.h"

#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Knows only newline, digits and the letters A to F in either case; any other character would
// index outside the table.
int Code(char c)
{
    // A table is needed because Linux numbers keys by their place on the keyboard, so the letters'
    // codes are not consecutive. For the same reason KEY_0 follows KEY_9 and is handled apart.
    static constexpr int kLetters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F};
    if (c == '\n') return KEY_ENTER;
    if (c == '0') return KEY_0;
    if (c >= '1' && c <= '9') return KEY_1 + (c - '1');
    // Setting bit 0x20 folds upper case to lower: 'C' (0x43) becomes 'c' (0x63), index 2.
    return kLetters[(c | 0x20) - 'a'];
}

} // namespace

Scanner::Scanner()
{
    static std::atomic<int> count = 0;
    // The process id separates test programs running at once, the counter the scanners within one.
    path_ = "/dev/shm/meid-scanner-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
    ::unlink(path_.c_str());
    // O_RDWR lets the open succeed on Linux with no reader there yet, and lets Drain read through
    // the same descriptor. O_NONBLOCK makes that read return when the FIFO is empty. Should either
    // call fail, fd_ stays -1 and Usable is false.
    if (::mkfifo(path_.c_str(), 0600) == 0) fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

Scanner::~Scanner()
{
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
}

void Scanner::Drain()
{
    char sink[512];
    // An empty FIFO gives -1 with EAGAIN, which ends the loop.
    while (::read(fd_, sink, sizeof sink) > 0) {
    }
}

void Scanner::Clear()
{
    // Twenty presses cover an MEID of fifteen characters with room to spare; of a longer text the
    // rest would stay.
    for (int i = 0; i < 20; ++i) Press(KEY_BACKSPACE);
}

void Scanner::Scan(const std::string& text)
{
    for (const char c : text) {
        const bool shift = c >= 'A' && c <= 'Z';
        if (shift) Key(KEY_LEFTSHIFT, 1);
        Press(Code(c));
        if (shift) Key(KEY_LEFTSHIFT, 0);
    }
}

void Scanner::ChooseSecondMenuEntry()
{
    Press(KEY_LEFTALT);
    Press(KEY_RIGHT);
    Press(KEY_ENTER);
}

void Scanner::Press(int code)
{
    Key(code, 1);
    Key(code, 0);
}

void Scanner::Key(int code, int value)
{
    // A key change takes effect with the SYN_REPORT behind it. Both go out in one write far below
    // PIPE_BUF, so the reader never gets half of the pair.
    input_event events[2] = {};
    events[0].type = EV_KEY;
    events[0].code = static_cast<std::uint16_t>(code);
    events[0].value = value;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    // When nobody reads and the FIFO is full, the write fails instead of blocking, and the running
    // test is marked as failed but goes on.
    if (::write(fd_, events, sizeof events) != static_cast<ssize_t>(sizeof events)) ADD_FAILURE() << "scanner";
}

StationProcess::StationProcess(const fs::path& program, const std::string& scanner, const fs::path& log,
                               const std::vector<std::string>& environment)
{
    std::vector<std::string> env;
    // Inherited QT_QPA_ settings are left out, so the developer's own platform or plugins cannot
    // compete with the two set below.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (!entry.starts_with("QT_QPA_")) env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("QT_QPA_GENERIC_PLUGINS=evdevkeyboard:" + scanner);
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    // These pointers lead into env's strings, so env must be complete by now and must outlive the
    // fork.
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    // Close-on-exec applies to this descriptor only; the copies dup2 makes as 1 and 2 stay open in
    // the program.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // All strings are built before the fork, because the child of a process with several threads
    // may call only async-signal-safe functions. A failed fork leaves -1 and Started is false. A
    // failed execve still counts as started and shows up later as an exit with 127.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(out);
}

// Finding the program ended also reaps it and drops its status, so a later Wait or Stop answers
// -1. Clearing pid_ keeps a reused process id from ever being signalled.
bool StationProcess::Running()
{
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    pid_ = -1;
    return false;
}

void StationProcess::Kill()
{
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

// Also gives -1 when there is no process left to wait for; call Running to tell that from one
// still at work.
int StationProcess::Wait(std::chrono::steady_clock::duration limit)
{
    if (pid_ <= 0) return -1;
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit)) return -1;
    pid_ = -1;
    return status;
}

int StationProcess::Stop(int signal, std::chrono::steady_clock::duration limit)
{
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    const int status = Wait(limit);
    // A real wait status is never negative, so -1 can only mean that the time ran out.
    if (status == -1) Kill();
    return status;
}

// The first entry of files must be the program, since its installed path is what is returned; the
// list must not be empty.
fs::path InstallProgram(const StationBench& bench, const std::vector<fs::path>& files)
{
    const fs::path dir = bench.ProgramDir();
    for (const fs::path& file : files) fs::copy_file(file, dir / file.filename(), fs::copy_options::overwrite_existing);
    return dir / files.front().filename();
}

bool Identified(StationBench& bench)
{
    const auto sent = bench.Supply().Commands();
    // Compares whole messages, line end included.
    return std::find(sent.begin(), sent.end(), "*IDN?\n") != sent.end();
}

int CyclesCounted(const StationBench& bench)
{
    const StationAudit audit = AuditStation(bench.ProgramDir().string(), bench.StoreDir().string());
    return audit.passCounter.value_or(0) + audit.failCounter.value_or(0);
}
