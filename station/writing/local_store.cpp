// The files of the local MEID store; see local_store.h. Every failure of the file system
// is reported with the folder it happened in: an MEID that the store cannot guard must not
// be written.
#include "local_store.h"

#include "durable_file.h"
#include "language.h"
#include "meid_text.h"
#include "settings.h"
#include "system_calls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr size_t kGroupLength = 11;

struct StorePaths {
    std::string root;
    std::string group;
    std::string file;
};

// The store folder, the MEID's group folder and its file, spelled in upper case; false when
// the text cannot name a file of the store.
bool PathsOf(const char* meid, StorePaths& paths)
{
    if (!IsMeidFileName(meid) || *meid == '\0') return false;
    const std::string text = UpperMeid(meid);
    paths.root = Workstation.MEIDStoreDir;
    paths.group = paths.root + "/" + text.substr(0, kGroupLength);
    paths.file = paths.group + "/" + text + ".txt";
    return true;
}

bool Fail(std::string* problem, const std::string& path, int error)
{
    if (problem != nullptr) {
        const std::string store = Workstation.MEIDStoreDir.empty() ? std::string("(none)") : Workstation.MEIDStoreDir;
        *problem = BoxOf<Box::MeidStoreUnusable>(store, path, std::strerror(error)).text;
    }
    return false;
}

bool SyncFolder(const std::string& folder, std::string* problem)
{
    const int error = ::SyncFolder(folder);
    return error == 0 || Fail(problem, folder, error);
}

// Makes the folder and the missing ones above it; true when it is a folder afterwards.
// A folder made here reaches the disk before anything is put into it.
bool MakeFolders(const std::string& folder, std::string* problem, mode_t mode)
{
    struct stat info {};
    if (Sys().stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode) || Fail(problem, folder, ENOTDIR);
    if (errno != ENOENT) return Fail(problem, folder, errno);
    const std::string::size_type slash = folder.rfind('/');
    if (slash == std::string::npos) return Fail(problem, folder, ENOENT);
    if (slash != 0 && !MakeFolders(folder.substr(0, slash), problem, mode)) return false;
    const int error = EnsureFolder(folder, mode);
    return error == 0 || Fail(problem, folder, error);
}

bool StoreFolderSet(std::string* problem)
{
    return Workstation.MEIDStoreDir.starts_with('/') || Fail(problem, Workstation.MEIDStoreDir, ENOENT);
}

bool MakeStoreFolder(std::string* problem)
{
    if (!StoreFolderSet(problem)) return false;
    return MakeFolders(Workstation.MEIDStoreDir, problem, 0775);
}

// The group folder, made with the permissions of the store folder when missing.
bool MakeGroupFolder(const StorePaths& paths, std::string* problem)
{
    struct stat root {};
    if (Sys().stat(paths.root.c_str(), &root) != 0) return Fail(problem, paths.root, errno);
    bool made = false;
    if (const int error = EnsureFolder(paths.group, root.st_mode & 07777, &made))
        return Fail(problem, paths.group, error);
    if (made) Sys().chmod(paths.group.c_str(), root.st_mode & 07777); // past the umask of this user
    return true;
}

} // namespace

int CheckDuplicateLocal(const char* meid, std::string* problem)
{
    StorePaths paths;
    if (!PathsOf(meid, paths)) return 0;
    if (!StoreFolderSet(problem)) return -1;
    struct stat info {};
    if (Sys().stat(paths.file.c_str(), &info) == 0) return 0;
    const int error = errno;
    if (error != ENOENT) {
        Fail(problem, paths.file, error);
        return -1;
    }
    // "No such file" also comes from a missing group or store folder; only those that are
    // really missing (not a file in their place) make the MEID new.
    for (const std::string* folder : {&paths.group, &paths.root}) {
        if (Sys().stat(folder->c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) return 1;
            Fail(problem, *folder, ENOTDIR);
            return -1;
        }
        if (errno != ENOENT) {
            Fail(problem, *folder, errno);
            return -1;
        }
    }
    return 1;
}

int StoreMEIDRecord(const char* meid, std::string* problem)
{
    StorePaths paths;
    if (!PathsOf(meid, paths)) {
        Fail(problem, meid == nullptr ? std::string() : std::string(meid), EINVAL);
        return 0;
    }
    if (!MakeStoreFolder(problem) || !MakeGroupFolder(paths, problem)) return 0;
    // Read-only: an entry that another user of a shared store made counts as well.
    if (const int error = CreateEntry(paths.file, false)) return Fail(problem, paths.file, error);
    return SyncFolder(paths.group, problem) ? 1 : 0;
}

int StoreNewMEIDRecord(const char* meid, std::string* problem)
{
    StorePaths paths;
    if (!PathsOf(meid, paths)) {
        Fail(problem, meid == nullptr ? std::string() : std::string(meid), EINVAL);
        return -1;
    }
    if (!MakeStoreFolder(problem) || !MakeGroupFolder(paths, problem)) return -1;
    if (const int error = CreateEntry(paths.file, true)) {
        if (error == EEXIST) return 0;
        Fail(problem, paths.file, error);
        return -1;
    }
    return SyncFolder(paths.group, problem) ? 1 : -1;
}

bool PrepareMEIDStore(std::string& problem)
{
    if (!MakeStoreFolder(&problem)) return false;
    if (::access(Workstation.MEIDStoreDir.c_str(), W_OK | X_OK) != 0) {
        return Fail(&problem, Workstation.MEIDStoreDir, errno);
    }
    return true;
}
