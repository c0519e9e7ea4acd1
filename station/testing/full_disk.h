// A full disk under a folder, for the tests of what the station does when its records no
// longer fit: a small tmpfs (256 KiB, 64 entries) mounted on the folder and filled up when
// this process may mount one (root on Linux), otherwise the station's file calls failing
// as a full disk does (system_call_fault.h). Either way an append to a result file gets
// the rest of the file's last 4096-byte page, then ENOSPC, and a new file takes nothing.
#pragma once

#include "system_call_fault.h"

#include <optional>
#include <string>

class FullDisk {
public:
    // Mounts a small empty file system on folder (which must exist) when it can.
    explicit FullDisk(const std::string& folder);
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    ~FullDisk();

    // Files written into the folder before Fill keep their room; then the disk is full.
    void Fill();
    // Takes the last free entries of the file system: then no file or folder can be made in
    // it (empty ones take no room, only an entry).
    void UseUpEntries();
    // True when a real file system is mounted (otherwise the calls are faulted).
    bool Mounted() const { return mounted_; }

private:
    SystemCallFault& Faulted();

    std::string folder_;
    bool mounted_ = false;
    std::optional<SystemCallFault> fault_; // when not mounted
};
