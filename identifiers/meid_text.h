// The MEID as text, one form for the whole line: fourteen upper-case hexadecimal digits,
// with or without the check digit that completes them. Meid is made from any text (an
// operator's entry, a handset's answer, a pool row, a file name) and refuses what is not
// an MEID. Rows stored before the line kept every MEID in upper case may hold the letters
// of a block's manufacturer code (its first eight characters) in lower case, as the
// block's first MEID was typed: MeidCaseForms names those spellings. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The MEID an empty handset reads: fourteen zeros, without a check digit.
inline constexpr char kEmptyMeid[] = "00000000000000";

// The value 0-15 of a hexadecimal digit of either case, -1 for any other character
// (ASCII, whatever the process's locale).
int HexValue(char c);
bool IsHexDigit(char c);

class Meid {
public:
    // Fourteen hexadecimal digits of either case, or fifteen whose last is their check
    // digit (either case); nothing when the text is anything else.
    static std::optional<Meid> FromText(std::string_view text);

    // The first fourteen characters of a terminated text when they are hexadecimal digits,
    // whatever follows them (a check digit or not); nothing is read past a terminator.
    static std::optional<Meid> FromLeading(const char* text);

    // The fourteen digits, upper case.
    const std::string& Digits() const { return digits_; }
    char CheckDigit() const;
    // The fourteen digits followed by the check digit.
    std::string Text() const;
    // The empty handset's MEID.
    bool IsEmpty() const { return digits_ == kEmptyMeid; }
    // Text() with its terminator into a buffer of sixteen bytes.
    void CopyTo(char (&out)[16]) const;

    friend bool operator==(const Meid&, const Meid&) = default;

private:
    explicit Meid(std::string digits) : digits_(std::move(digits)) {}
    std::string digits_;
};

// The texts a and b begin with one MEID, whatever their letter case and whatever follows
// the fourteen digits; false when either is no MEID.
bool SameMeid(const char* a, const char* b);

// Completes the MEID at the start of a caller's buffer in place: its fourteen digits in
// upper case and the check digit in the fifteenth character (nothing after it is
// touched). False, the buffer unchanged, when it does not begin with an MEID.
bool CompleteMeidInPlace(char* meid);

// The serial number of an MEID: the value of the six digits after its manufacturer code
// (its ninth to fourteenth characters), as far as they are hexadecimal digits.
long MeidSerial(std::string_view meid);

// The MEID of a manufacturer code (its first eight characters) and a serial number
// spelled in six upper-case digits, completed with its check digit; a code that is no
// hexadecimal digits gives its fourteen characters without one.
std::string MeidOfSerial(std::string_view code, long serial);

// The first fifteen characters of meid (fewer when it ends before; empty for null).
std::string MeidText(const char* meid);

// Result files and local store entries are named after the MEID, so only hexadecimal
// digits may name one, and no text from a handset, an entry or a database can place a
// file elsewhere: true for at most fifteen hexadecimal digits (also for the empty text).
bool IsMeidFileName(const char* meid);

// text with its ASCII letters in upper case.
std::string UpperMeid(std::string_view text);

// Upper-cases the letters of a NUL-terminated text in place (nothing when null).
void UpperMeidInPlace(char* text);

// The texts under which a pool may hold the MEID meid: its upper-case form first, then
// the same with each combination of the letters among its first eight characters in
// lower case (at most 256 texts). The rest of a pool MEID is always upper case: the
// serial part and check digit are composed by the allocation.
std::vector<std::string> MeidCaseForms(std::string_view meid);
