// The table of system calls; see system_calls.h.
#include "system_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace {
// open(2) is variadic; the table holds a plain function.
int PosixOpen(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

constexpr SystemCalls kPosix{
    .open = PosixOpen,
    .close = ::close,
    .write = ::write,
    .fsync = ::fsync,
    .ftruncate = ::ftruncate,
    .fchmod = ::fchmod,
    .mkstemp = ::mkstemp,
    .rename = ::rename,
    .link = ::link,
    .unlink = ::unlink,
    .mkdir = ::mkdir,
    .chmod = ::chmod,
    .stat = ::stat,
};

SystemCalls gCalls = kPosix;
} // namespace

SystemCalls& Sys()
{
    return gCalls;
}

const SystemCalls& PosixSystemCalls()
{
    return kPosix;
}

void ResetSystemCalls()
{
    gCalls = kPosix;
}
