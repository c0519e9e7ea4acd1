// The faults of system_call_fault.h: each entry of the table wrapped by one that counts,
// fails as asked, or acts as the disk of the fault.
#include "system_call_fault.h"

#include "system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

namespace {
// Stands between the station's files and the operating system: while a fault lives, the table
// behind Sys() holds the wrappers below, which share one state through gState. A wrapper has Fails
// count the use and apply the dead state and the rules, then minds the used-up entries or the full
// disk where they matter, and otherwise hands the call to the system's own table. The fault's
// methods only set or read that state, so it can be changed between calls. Without a live fault
// gState is null, and no wrapper may run.
constexpr off_t kPage = 4096;

// nth is an absolute use number, on the same scale as FaultState::counts; Fail works it out from
// the caller's relative one.
struct Rule {
    SystemCall call;
    int nth;
    int error;
    bool onward;
};

struct FaultState {
    // Indexed by the value of SystemCall, so Stat must stay its last member or the array becomes
    // too short.
    std::array<int, static_cast<std::size_t>(SystemCall::Stat) + 1> counts{};
    std::vector<Rule> rules;
    std::string folder;   // the full disk's, with a slash; empty: every file
    std::set<int> onDisk; // descriptors of files under folder
    bool fullDisk = false;
    bool noEntries = false;
    bool cutting = false;
    std::size_t budget = 0;
    bool dead = false;
};

FaultState* gState = nullptr;

const SystemCalls& Posix()
{
    return PosixSystemCalls();
}

// Counts a use of call; true (errno set) when it is to fail.
bool Fails(SystemCall call)
{
    FaultState& state = *gState;
    const int n = ++state.counts[static_cast<std::size_t>(call)];
    // Comes after the count and before the rules: uses still count once the program is dead, and
    // EIO wins over a rule's own errno.
    if (state.dead) {
        errno = EIO;
        return true;
    }
    for (const Rule& rule : state.rules) {
        // With nth 3, use 3 matches, and uses 4 and up only with onward. The rule added first
        // wins.
        if (rule.call == call && (n == rule.nth || (rule.onward && n > rule.nth))) {
            errno = rule.error;
            return true;
        }
    }
    return false;
}

// A comparison of text: with folder "/tmp/a/", "/tmp/a/f" matches, but "/tmp/ab/f" or a relative
// path does not.
bool OnTheDisk(const char* path)
{
    return gState->folder.empty() || std::string_view(path).starts_with(gState->folder);
}

// Keeps the descriptor of a file just opened under the full disk's folder.
int Opened(const char* path, int fd)
{
    // Write gets no path, so the answer for the path is kept by descriptor here.
    if (fd >= 0 && !gState->folder.empty() && OnTheDisk(path)) gState->onDisk.insert(fd);
    return fd;
}

bool NoRoomFor(const char* path)
{
    struct stat info {};
    // An existing path needs no new entry and goes through. This stat uses the system's table, so
    // it is neither counted nor failed.
    if (!gState->noEntries || !OnTheDisk(path) || Posix().stat(path, &info) == 0) return false;
    errno = ENOSPC;
    return true;
}

int Open(const char* path, int flags, mode_t mode)
{
    if (Fails(SystemCall::Open) || ((flags & O_CREAT) != 0 && NoRoomFor(path))) return -1;
    return Opened(path, Posix().open(path, flags, mode));
}

int Close(int fd)
{
    // Forgotten before the close, since the system may give the same number to a file outside the
    // folder next.
    gState->onDisk.erase(fd);
    if (!Fails(SystemCall::Close)) return Posix().close(fd);
    const int error = errno;
    Posix().close(fd); // a failing close(2) frees the descriptor all the same
    errno = error;
    return -1;
}

// What a full tmpfs does: the file's last page takes the rest it has room for.
ssize_t FullDiskWrite(int fd, const void* data, size_t size)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) return -1;
    // A file of 5000 bytes uses 904 of its second page, so 3192 more fit; one of 0 or 4096 bytes
    // has no room.
    const off_t room = info.st_size % kPage == 0 ? 0 : kPage - info.st_size % kPage;
    if (room == 0) {
        errno = ENOSPC;
        return -1;
    }
    return Posix().write(fd, data, std::min(size, static_cast<size_t>(room)));
}

ssize_t Write(int fd, const void* data, size_t size)
{
    if (Fails(SystemCall::Write)) return -1;
    FaultState& state = *gState;
    if (state.cutting) {
        // With a budget of 5, a write of 8 puts down 5 bytes and returns 5, a short write; the
        // program is dead from then on, so the caller's next write gets EIO. With a budget of 0
        // the first write itself fails.
        size = std::min(size, state.budget);
        const ssize_t n = size == 0 ? 0 : Posix().write(fd, data, size);
        if (n > 0) state.budget -= static_cast<std::size_t>(n);
        if (state.budget > 0) return n;
        state.dead = true;
        if (n > 0) return n;
        errno = EIO;
        return -1;
    }
    if (state.fullDisk && (state.folder.empty() || state.onDisk.contains(fd))) return FullDiskWrite(fd, data, size);
    return Posix().write(fd, data, size);
}

int Fsync(int fd)
{
    return Fails(SystemCall::Fsync) ? -1 : Posix().fsync(fd);
}

int Ftruncate(int fd, off_t length)
{
    return Fails(SystemCall::Ftruncate) ? -1 : Posix().ftruncate(fd, length);
}

int Fchmod(int fd, mode_t mode)
{
    return Fails(SystemCall::Fchmod) ? -1 : Posix().fchmod(fd, mode);
}

int Mkstemp(char* pattern)
{
    if (Fails(SystemCall::Mkstemp)) return -1;
    // No look for an existing file as in NoRoomFor, because mkstemp makes a new one each time.
    if (gState->noEntries && OnTheDisk(pattern)) {
        errno = ENOSPC;
        return -1;
    }
    return Opened(pattern, Posix().mkstemp(pattern));
}

int Rename(const char* from, const char* to)
{
    return Fails(SystemCall::Rename) ? -1 : Posix().rename(from, to);
}

int Link(const char* from, const char* to)
{
    return Fails(SystemCall::Link) || NoRoomFor(to) ? -1 : Posix().link(from, to);
}

int Unlink(const char* path)
{
    return Fails(SystemCall::Unlink) ? -1 : Posix().unlink(path);
}

int Mkdir(const char* path, mode_t mode)
{
    return Fails(SystemCall::Mkdir) || NoRoomFor(path) ? -1 : Posix().mkdir(path, mode);
}

int Chmod(const char* path, mode_t mode)
{
    return Fails(SystemCall::Chmod) ? -1 : Posix().chmod(path, mode);
}

int Stat(const char* path, struct stat* info)
{
    return Fails(SystemCall::Stat) ? -1 : Posix().stat(path, info);
}

constexpr SystemCalls kFaulted{
    .open = Open,
    .close = Close,
    .write = Write,
    .fsync = Fsync,
    .ftruncate = Ftruncate,
    .fchmod = Fchmod,
    .mkstemp = Mkstemp,
    .rename = Rename,
    .link = Link,
    .unlink = Unlink,
    .mkdir = Mkdir,
    .chmod = Chmod,
    .stat = Stat,
};
} // namespace

SystemCallFault::SystemCallFault()
{
    if (gState != nullptr) std::abort(); // one fault at a time
    // The state must exist before the table is switched, as the wrappers use gState unchecked; the
    // destructor goes the other way round.
    gState = new FaultState;
    Sys() = kFaulted;
}

SystemCallFault::~SystemCallFault()
{
    ResetSystemCalls();
    delete gState;
    gState = nullptr;
}

void SystemCallFault::Fail(SystemCall call, int nth, int errorNumber, bool onward)
{
    // After 3 uses, nth 1 gives a rule for use 4.
    const int from = gState->counts[static_cast<std::size_t>(call)];
    gState->rules.push_back(Rule{call, from + nth, errorNumber, onward});
}

void SystemCallFault::FillDisk()
{
    gState->fullDisk = true;
}

void SystemCallFault::UseUpEntries()
{
    gState->noEntries = true;
}

void SystemCallFault::Under(const std::string& folder)
{
    // The slash keeps out siblings whose names begin alike. Call this before the files are opened:
    // descriptors opened earlier are not in onDisk and escape the full disk.
    gState->folder = folder.ends_with('/') ? folder : folder + "/";
}

void SystemCallFault::CutAfter(std::size_t bytes)
{
    gState->cutting = true;
    gState->budget = bytes;
}

int SystemCallFault::Count(SystemCall call) const
{
    return gState->counts[static_cast<std::size_t>(call)];
}
