// The system calls through which the station's files reach the disk, in one table: the
// durable-file layer and the local MEID store call them only through it, so that a test
// can make any of them fail (a full disk, a failing one, a program killed halfway) where
// it cannot bring the disk itself into that state. Each call keeps the system's contract:
// -1 (or a short count) with errno set.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

struct SystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*ftruncate)(int fd, off_t length);
    int (*fchmod)(int fd, mode_t mode);
    int (*mkstemp)(char* pattern);
    int (*rename)(const char* from, const char* to);
    int (*link)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*mkdir)(const char* path, mode_t mode);
    int (*chmod)(const char* path, mode_t mode);
    int (*stat)(const char* path, struct stat* info);
};

// The calls in force. Tests change entries and put the system's back with ResetSystemCalls.
SystemCalls& Sys();

// The system's own calls.
const SystemCalls& PosixSystemCalls();

void ResetSystemCalls();
