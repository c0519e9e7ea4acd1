// Files that survive a crash, a power cut or a full disk whole: every write goes on after
// short writes and signals, reaches the disk (fsync) before it counts, and a file is
// replaced by renaming a complete new one over it, with its folder synced so that its name
// stays. Everything goes through the table of system_calls.h. Each call returns 0 or the
// errno of the call that failed; the caller says what that means for its file. Once a
// name is in place (renamed, linked, removed) the call has succeeded: the sync of its
// folder that follows is done as well as the folder allows, since nothing could be taken
// back by then.
#pragma once

#include "descriptor.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

// Writes all of bytes to the open file fd. A write that takes nothing counts as a full disk
// (ENOSPC).
int WriteWhole(int fd, std::string_view bytes);

// Closes fd now; the error of close(2), which may be the first sign of a failed write.
int CloseFile(Descriptor& fd);

// Syncs a folder, or the folder holding path, so that a name just made, renamed or
// removed in it reaches the disk.
int SyncFolder(const std::string& folder);
int SyncFolderOf(const std::string& path);

// Replaces (or creates) the file at path with content through a temporary file beside it
// ("<path>.XXXXXX", removed again on failure). An existing file keeps its permissions; a
// new one gets the usual ones of this user. On failure the old file is untouched; once
// renamed, the file counts as replaced.
int ReplaceWhole(const std::string& path, std::string_view content);

// Why an append failed: whether the file was opened, and the system's error number.
struct AppendFailure {
    bool opened = false;
    int error = 0;
};

// The length of an open record file to keep before an append (size: its length now), so
// that the end a killed run left torn can be taken out first.
using KeptLength = std::function<off_t(int fd, off_t size)>;

// Appends bytes to the regular file at path (made with mode 0644 when missing) and syncs
// it: whole or not at all. The file is opened without blocking, so a FIFO in its place is
// refused (EINVAL). On failure the file is cut back to its old length, and a file that
// this append made is removed again. False with failure filled in when it did not succeed.
bool AppendWhole(const std::string& path, std::string_view bytes, AppendFailure& failure, const KeptLength& kept = {});

// Makes the empty file path (read-only open, mode 0644) and syncs it; with exclusive set,
// EEXIST when it is there already, otherwise an existing file counts as made. Its folder
// is not synced.
int CreateEntry(const std::string& path, bool exclusive);

// Puts a new file with bytes at path, mode 0600, through a temporary file in the same
// folder and link(2), so that of two programs doing so at once the first one's file stays
// and both see it: an existing file at path is kept and counts as success.
int LinkNewFile(const std::string& path, std::string_view bytes);

// Removes the file at path and syncs its folder, so that it does not come back after a
// power cut.
int RemoveDurably(const std::string& path);

// Renames from to to (a file or a folder) and syncs the folder of to.
int RenameDurably(const std::string& from, const std::string& to);

// Makes the folder path (mode as given, less the umask); EEXIST when something is there.
int MakeFolder(const std::string& path, mode_t mode);

// Makes the folder path when it is missing (mode as given, less the umask) and syncs the
// folder it is in, so that it is there after a power cut before anything goes into it; 0
// when path is a folder afterwards, ENOTDIR when it is something else. made, when given,
// tells whether this call made it.
int EnsureFolder(const std::string& path, mode_t mode, bool* made = nullptr);
