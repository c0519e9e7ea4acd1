// Serial-number character classes and the Davrel checksum: per-position weights, and for
// weights above 1 the decimal digits of the product are added.
#include "serial_number.h"

#include "meid_text.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kSnDigits = 16;
constexpr int kDavrelLength = 18;
constexpr int kWeights[kSnDigits] = {1, 3, 1, 3, 1, 3, 1, 4, 1, 5, 1, 2, 1, 2, 1, 2};

// ASCII classes, whatever the process's locale: in some locales bytes above 127 are letters.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsAlnum(char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Tests the first n characters; a terminator fails every class, so nothing past it is read.
template <typename Pred>
int AllOf(const char* s, int n, Pred pred)
{
    for (int i = 0; i < n; ++i)
        if (!pred(s[i])) return 0;
    return 1;
}

} // namespace

int CheckSN(const char* sn, int length, int type)
{
    switch (type) {
    case SN_DEC: return AllOf(sn, length, IsDigit);
    case SN_HEX: return AllOf(sn, length, IsHexDigit);
    case SN_ASCII: return AllOf(sn, length, IsAlnum);
    case SN_DAVREL: return AllOf(sn, kDavrelLength, IsDigit);
    default: return 1;
    }
}

int CalcDavrelSNChksum(const char* sn)
{
    int total = 0;
    for (int i = 0; i < kSnDigits; ++i) {
        const int v = HexValue(sn[i]);
        if (v < 0) return -1;
        const int w = kWeights[i];
        if (w == 1) {
            total += v;
        } else {
            const int product = v * w;
            total += product / 10 + product % 10;
        }
    }
    return total % 100;
}

int ConvertSNtoDavrelSN(const char* sn, char* out)
{
    const int sum = CalcDavrelSNChksum(sn);
    // A checksum exists only when the first sixteen characters are hexadecimal digits, so
    // then the input is exactly sixteen characters long as far as the checksum cares; the
    // output always holds at most sixteen of them plus two suffix characters.
    const size_t len = strnlen(sn, kSnDigits);
    std::memcpy(out, sn, len);
    if (sum < 0) {
        out[len] = 'X';
        out[len + 1] = 'X';
    } else {
        out[len] = static_cast<char>('0' + sum / 10);
        out[len + 1] = static_cast<char>('0' + sum % 10);
    }
    out[len + 2] = '\0';
    return 0;
}

int CheckDavrelSN(const char* davrelSn)
{
    const int sum = CalcDavrelSNChksum(davrelSn);
    if (sum < 0) return -1;
    const char hi = davrelSn[kSnDigits];
    const char lo = hi == '\0' ? '\0' : davrelSn[kSnDigits + 1];
    if (!IsDigit(hi) || !IsDigit(lo)) return -1;
    return (hi - '0') * 10 + (lo - '0') == sum ? 0 : -1;
}
