// Whether the memory at an address is left out of core dumps (the kernel's "dd" flag of
// its mapping in /proc/self/smaps), for the tests of memory that holds a password.
#pragma once

bool LeftOutOfCoreDumps(const void* address);
