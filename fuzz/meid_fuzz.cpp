// Feeds exactly sized, unterminated inputs to the MEID routines, so a read past the
// characters they may examine is caught, and checks that a computed digit verifies.
#include "meid.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 14) return 0;
    std::vector<char> exact(data, data + 14);
    const int digit = CalMEIDChecksum(exact.data());
    if (digit != -1 && !((digit >= '0' && digit <= '9') || (digit >= 'A' && digit <= 'F'))) std::abort();

    if (digit >= 0) {
        exact.push_back(static_cast<char>(digit));
        if (VerifyMEID(exact.data()) != 0) std::abort();
    }
    if (size >= 15) {
        std::vector<char> fifteen(data, data + 15);
        const int v = VerifyMEID(fifteen.data());
        if (v != 0 && v != -1) std::abort();
    }
    return 0;
}
