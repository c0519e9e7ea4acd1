// See meid_text.h. The check digit comes from CalMEIDChecksum (meid.h) and nowhere else.
#include "meid_text.h"

#include "meid.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Checks and normalises MEID texts, and splits them into serial numbers or builds them from one.
// FromLeading is the gate: FromText, SameMeid and CompleteMeidInPlace go through it, so a Meid is
// made only from fourteen verified digits, stored in upper case. The check digit is not stored but
// computed on each call. MeidCaseForms works on plain text without that gate.
constexpr std::size_t kDigits = 14;

// ASCII letter case, whatever the process's locale.
char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsUpperLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

} // namespace

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsHexDigit(char c)
{
    return HexValue(c) >= 0;
}

std::optional<Meid> Meid::FromText(std::string_view text)
{
    if (text.size() != kDigits && text.size() != kDigits + 1) return std::nullopt;
    // The copy supplies the terminator that a string_view may lack. A NUL inside the view ends the
    // digits early, so such a text is refused although its size matched.
    std::optional<Meid> meid = FromLeading(std::string(text).c_str());
    if (meid && text.size() == kDigits + 1 && Upper(text[kDigits]) != meid->CheckDigit()) return std::nullopt;
    return meid;
}

std::optional<Meid> Meid::FromLeading(const char* text)
{
    if (text == nullptr) return std::nullopt;
    std::string digits;
    for (std::size_t i = 0; i < kDigits; ++i) {
        if (!IsHexDigit(text[i])) return std::nullopt; // a terminator ends it too
        digits += Upper(text[i]);
    }
    return Meid(std::move(digits));
}

char Meid::CheckDigit() const
{
    return static_cast<char>(CalMEIDChecksum(digits_.c_str()));
}

std::string Meid::Text() const
{
    return digits_ + CheckDigit();
}

void Meid::CopyTo(char (&out)[16]) const
{
    const std::string text = Text();
    // Fourteen digits, the check digit and the terminator fill the sixteen bytes exactly.
    std::memcpy(out, text.c_str(), text.size() + 1);
}

bool SameMeid(const char* a, const char* b)
{
    const std::optional<Meid> first = Meid::FromLeading(a);
    // Two empty optionals compare equal, so without the test of first, two texts that are no MEID
    // would count as the same.
    return first && first == Meid::FromLeading(b);
}

bool CompleteMeidInPlace(char* meid)
{
    const std::optional<Meid> parsed = Meid::FromLeading(meid);
    if (!parsed) return false;
    const std::string text = parsed->Text();
    // Copies fifteen bytes and no terminator. A terminator that followed fourteen digits is
    // overwritten, so the sixteenth byte must already be zero if the buffer is then read as a C
    // string.
    std::memcpy(meid, text.data(), text.size());
    return true;
}

long MeidSerial(std::string_view meid)
{
    long serial = 0;
    for (std::size_t i = 8; i < kDigits && i < meid.size() && IsHexDigit(meid[i]); ++i)
        serial = serial * 16 + HexValue(meid[i]);
    return serial;
}

std::string MeidOfSerial(std::string_view code, long serial)
{
    char meid[16] = {};
    // The precision cuts a longer code to eight characters, and the width pads the serial with
    // zeros: 0x2329 becomes 002329.
    std::snprintf(meid, sizeof meid, "%.8s%06lX", std::string(code).c_str(), serial);
    CompleteMeidInPlace(meid);
    return meid;
}

std::string MeidText(const char* meid)
{
    return meid != nullptr ? std::string(meid, strnlen(meid, kDigits + 1)) : std::string();
}

bool IsMeidFileName(const char* meid)
{
    if (meid == nullptr) return false;
    // Counting up to sixteen is enough to tell fifteen characters from too many.
    const std::size_t length = strnlen(meid, kDigits + 2);
    if (length > kDigits + 1) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (!IsHexDigit(meid[i])) return false;
    return true;
}

std::string UpperMeid(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) c = Upper(c);
    return upper;
}

void UpperMeidInPlace(char* text)
{
    if (text == nullptr) return;
    for (; *text != '\0'; ++text) *text = Upper(*text);
}

std::vector<std::string> MeidCaseForms(std::string_view meid)
{
    const std::string upper = UpperMeid(meid);
    std::vector<std::size_t> letters;
    for (std::size_t i = 0; i < upper.size() && i < 8; ++i)
        if (IsUpperLetter(upper[i])) letters.push_back(i);
    std::vector<std::string> forms;
    forms.reserve(std::size_t{1} << letters.size());
    for (std::size_t mask = 0; mask < (std::size_t{1} << letters.size()); ++mask) {
        std::string form = upper;
        for (std::size_t bit = 0; bit < letters.size(); ++bit)
            if ((mask >> bit) & 1U) form[letters[bit]] = static_cast<char>(form[letters[bit]] - 'A' + 'a');
        forms.push_back(std::move(form));
    }
    return forms;
}
