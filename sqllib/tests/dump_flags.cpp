// See dump_flags.h.
#include "dump_flags.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

// Walks the process's mappings: an address range line sets whether the address lies inside, its
// end excluded, and that mapping's flags line answers; false when none matches.
bool LeftOutOfCoreDumps(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        unsigned long from = 0;
        unsigned long to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) inside = at >= from && at < to;
        // The added blank lets a flag at the line's end match too.
        if (inside && line.starts_with("VmFlags:")) return (line + " ").find(" dd ") != std::string::npos;
    }
    return false;
}
