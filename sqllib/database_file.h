// The SQLite file a connection works on, watched between operations. The driver keeps
// writing into the file it opened: one deleted or replaced under it takes every later
// record with it, unseen, and one made read-only (immutable, a read-only mount) kills the
// process at its next write into the mapped "-shm" (SIGBUS). So before each operation the
// file is checked: still the one opened (device and inode at the name, links left), and
// it, its "-wal" and its "-shm" writable. The watch holds an O_PATH descriptor, which
// takes part in no lock: closing it never drops one of the driver's.
#pragma once

#include <string>

class DatabaseFile {
public:
    DatabaseFile() = default;
    DatabaseFile(const DatabaseFile&) = delete;
    DatabaseFile& operator=(const DatabaseFile&) = delete;
    DatabaseFile(DatabaseFile&& other) noexcept;
    DatabaseFile& operator=(DatabaseFile&& other) noexcept;
    ~DatabaseFile();

    // Watches the file at path, as it is now; false (and no watch) when it cannot be found.
    bool Watch(const std::string& path);
    bool Watching() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // Empty while the file is the one watched and can be written (or nothing is watched);
    // otherwise what is wrong, naming the file and what to do.
    std::string Problem() const;

private:
    std::string path_;
    int fd_ = -1;
};

// Empty when the SQLite file at path (and its "-wal" and "-shm" where they exist) can be
// written, or does not exist; otherwise why not, naming the file.
std::string UnwritableDatabaseFile(const std::string& path);
