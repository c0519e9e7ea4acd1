// Faults of the disk for tests, through the table of system calls the station's files go
// through: a call failing at its nth use with a chosen errno, a full disk (an append gets
// the rest of its file's last 4096-byte page, then ENOSPC; no new entry can be made), and
// a program stopped dead after a given number of bytes, as a kill or a power cut stops it.
// One at a time; the system's calls are back when it goes out of scope.
#pragma once

#include <cstddef>
#include <string>

enum class SystemCall {
    Open,
    Close,
    Write,
    Fsync,
    Ftruncate,
    Fchmod,
    Mkstemp,
    Rename,
    Link,
    Unlink,
    Mkdir,
    Chmod,
    Stat
};

class SystemCallFault {
public:
    SystemCallFault();
    SystemCallFault(const SystemCallFault&) = delete;
    SystemCallFault& operator=(const SystemCallFault&) = delete;
    ~SystemCallFault();

    // The nth use of call from now (1: the next one) fails with errorNumber and does nothing;
    // with onward, every later use too.
    void Fail(SystemCall call, int nth, int errorNumber, bool onward = true);
    // Writes take what a full disk takes.
    void FillDisk();
    // No file or folder can be made any more (ENOSPC), as on a file system without a free
    // entry; existing files still open.
    void UseUpEntries();
    // The full disk and the used-up entries are those of the file system mounted on folder
    // alone: only files and folders under it are touched.
    void Under(const std::string& folder);
    // The program stops dead once bytes more bytes were written: the write that reaches the
    // mark writes only up to it, and from then on every call fails (EIO) and does nothing,
    // so the disk keeps what it had at that moment.
    void CutAfter(std::size_t bytes);
    // The uses of call so far.
    int Count(SystemCall call) const;
};
