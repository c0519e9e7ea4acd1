// Serial-number routines on arbitrary terminated text: the Davrel conversion must stay in
// its 19-byte output and agree with the check.
#include "serial_number.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const int type = data[0] % 6 - 1;
    const std::string sn(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* text = sn.c_str(); // may hold an earlier terminator: the routines stop there

    CheckSN(text, static_cast<int>(std::strlen(text)), type);
    const int sum = CalcDavrelSNChksum(text);
    if (sum < -1 || sum > 99) std::abort();

    char* out = new char[19];
    ConvertSNtoDavrelSN(text, out);
    if (std::strlen(out) > 18) std::abort();
    if ((CheckDavrelSN(out) == 0) != (sum >= 0)) std::abort();
    CheckDavrelSN(text);
    delete[] out;
    return 0;
}
