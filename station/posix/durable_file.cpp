// Crash-safe writing through the table of system calls; see durable_file.h.
#include "durable_file.h"

#include "system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace {
// The errno of a call that returned r; 0 when it succeeded.
int ErrorOf(int r)
{
    return r == 0 ? 0 : errno;
}

// A temporary file made from pattern ("...XXXXXX"), removed unless it was kept.
class TempFile {
public:
    explicit TempFile(std::string pattern)
    {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd_ = Descriptor(Sys().mkstemp(name.data()));
        if (fd_.Valid()) name_.assign(name.data());
        else error_ = errno;
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        if (fd_.Valid()) CloseFile(fd_);
        if (!name_.empty()) Sys().unlink(name_.c_str());
    }

    int Error() const { return error_; }
    const std::string& Name() const { return name_; }
    Descriptor& File() { return fd_; }
    // The file stays under its name (it was renamed into place).
    void Keep() { name_.clear(); }

private:
    Descriptor fd_;
    std::string name_; // empty once kept, or when nothing was made
    int error_ = 0;
};

// Writes bytes whole into the new temporary file, syncs and closes it.
int Fill(TempFile& temp, std::string_view bytes, mode_t mode)
{
    const int fd = temp.File().Get();
    if (const int error = ErrorOf(Sys().fchmod(fd, mode))) return error;
    if (const int error = WriteWhole(fd, bytes)) return error;
    if (const int error = ErrorOf(Sys().fsync(fd))) return error;
    return CloseFile(temp.File());
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string FolderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Opens the record file for appending, making it when missing; created tells whether this
// call made it. Only a regular file is taken.
Descriptor OpenForAppend(const std::string& path, bool& created, int& error)
{
    constexpr int kFlags = O_RDWR | O_APPEND | O_NONBLOCK | O_CLOEXEC;
    created = true;
    Descriptor fd(Sys().open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644));
    if (!fd.Valid() && errno == EEXIST) {
        created = false;
        fd = Descriptor(Sys().open(path.c_str(), kFlags, 0));
    }
    if (!fd.Valid()) {
        error = errno;
        return fd;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = EINVAL;
        CloseFile(fd);
    }
    return fd;
}
} // namespace

int WriteWhole(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = Sys().write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int CloseFile(Descriptor& fd)
{
    return ErrorOf(Sys().close(fd.Release()));
}

int SyncFolder(const std::string& folder)
{
    Descriptor dir(Sys().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!dir.Valid()) return errno;
    const int error = ErrorOf(Sys().fsync(dir.Get()));
    CloseFile(dir);
    return error;
}

int SyncFolderOf(const std::string& path)
{
    return SyncFolder(FolderOf(path));
}

int ReplaceWhole(const std::string& path, std::string_view content)
{
    TempFile temp(path + ".XXXXXX");
    if (!temp.File().Valid()) return temp.Error();
    struct stat old {};
    const mode_t mode = Sys().stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    if (const int error = Fill(temp, content, mode)) return error;
    if (const int error = ErrorOf(Sys().rename(temp.Name().c_str(), path.c_str()))) return error;
    temp.Keep();
    SyncFolderOf(path);
    return 0;
}

bool AppendWhole(const std::string& path, std::string_view bytes, AppendFailure& failure, const KeptLength& kept)
{
    failure = {};
    bool created = false;
    Descriptor fd = OpenForAppend(path, created, failure.error);
    if (!fd.Valid()) return false;
    failure.opened = true;
    struct stat before {};
    ::fstat(fd.Get(), &before);
    const off_t keep = kept ? kept(fd.Get(), before.st_size) : before.st_size;
    if (keep < before.st_size && Sys().ftruncate(fd.Get(), keep) == 0) before.st_size = keep;
    failure.error = WriteWhole(fd.Get(), bytes);
    if (failure.error == 0) failure.error = ErrorOf(Sys().fsync(fd.Get()));
    if (failure.error != 0) {
        // Whatever part reached the file goes again, so the file ends where it ended before.
        if (created) {
            Sys().unlink(path.c_str());
        } else if (Sys().ftruncate(fd.Get(), before.st_size) == 0) {
            Sys().fsync(fd.Get());
        }
        CloseFile(fd);
        return false;
    }
    CloseFile(fd); // the record is on the disk already: close has nothing to add
    if (created) SyncFolderOf(path);
    return true;
}

int CreateEntry(const std::string& path, bool exclusive)
{
    const int flags = O_RDONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : 0);
    Descriptor fd(Sys().open(path.c_str(), flags, 0644));
    if (!fd.Valid()) return errno;
    const int error = ErrorOf(Sys().fsync(fd.Get()));
    const int closed = CloseFile(fd);
    return error != 0 ? error : closed;
}

int LinkNewFile(const std::string& path, std::string_view bytes)
{
    TempFile temp(path + ".XXXXXX"); // mkstemp makes the file with mode 0600
    if (!temp.File().Valid()) return temp.Error();
    if (const int error = Fill(temp, bytes, 0600)) return error;
    // link(2) fails when another program has put its file in place first; that one wins.
    if (Sys().link(temp.Name().c_str(), path.c_str()) != 0 && errno != EEXIST) return errno;
    SyncFolderOf(path);
    return 0;
}

int RemoveDurably(const std::string& path)
{
    if (const int error = ErrorOf(Sys().unlink(path.c_str()))) return error;
    SyncFolderOf(path);
    return 0;
}

int RenameDurably(const std::string& from, const std::string& to)
{
    if (const int error = ErrorOf(Sys().rename(from.c_str(), to.c_str()))) return error;
    SyncFolderOf(to);
    return 0;
}

int MakeFolder(const std::string& path, mode_t mode)
{
    return ErrorOf(Sys().mkdir(path.c_str(), mode));
}

int EnsureFolder(const std::string& path, mode_t mode, bool* made)
{
    const int error = MakeFolder(path, mode);
    if (made != nullptr) *made = error == 0;
    if (error == 0) return SyncFolderOf(path);
    if (error != EEXIST) return error;
    struct stat info {};
    if (Sys().stat(path.c_str(), &info) != 0) return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}
