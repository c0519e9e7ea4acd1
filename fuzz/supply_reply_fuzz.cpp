// Arbitrary supply replies through the drivers' readings (supply_scpi.cpp as built into the
// station), over a VISA layer of this harness that answers every query with the input, cut
// to the reply buffer as the station's VISA layer cuts it: the reading never looks past its
// buffer or the characters that hold the number, stores exactly the leading number of those
// characters, scaled, and fails leaving the value alone when they hold none, with a
// printable reply in the error record. The number parser also gets exactly sized,
// unterminated texts.
#include "delay.h"
#include "language.h"
#include "message_box.h"
#include "supply_discovery.h"
#include "supply_scpi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::string_view gReply;

void Check(bool ok)
{
    if (!ok) std::abort();
}

// What a reading may store: the number at the start of the characters (blanks and a sign
// before it), by the rules a supply writes numbers in.
bool BeginsWithNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    return i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.');
}

} // namespace

ViSession viPowerSupply[kSupplySlots] = {1, 0, 0};
namespace instruments {
InstrumentError error;
}

void Delay(double)
{
}
void MessagePopup(const std::string&, const std::string&)
{
}
bool EnglishTexts()
{
    return true;
}

int TS_viPrintf(ViSession, const char*, InstrumentError&)
{
    return 1;
}

int TS_viQueryf(ViSession vi, const char*, char* response, std::size_t responseSize, InstrumentError&)
{
    if (vi == VI_NULL || responseSize == 0) return 0;
    const std::size_t n = std::min(gReply.size(), responseSize - 1);
    std::memcpy(response, gReply.data(), n);
    response[n] = '\0';
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<char[]> exact(new char[size == 0 ? 1 : size]);
    std::memcpy(exact.get(), data, size);
    const std::string_view text(exact.get(), size);
    const std::optional<double> number = LeadingNumber(exact.get(), size);
    if (number) Check(!std::isnan(*number) && BeginsWithNumber(text.substr(0, strnlen(exact.get(), size))));

    // The readings of the three families: the current (256-byte buffer, number in the first
    // 32 characters, in mA), the sleep current (52 bytes) and the voltmeter (64 bytes, volts).
    const ReadingCommands readings[] = {
        {{"SENS:FUNC 'CURR'\n", nullptr, nullptr}, 0, "MEAS:CURR?\n", 256, 32, 1000},
        {{nullptr, nullptr, nullptr}, 0, "READ2?", 52, 52, 1000},
        {{"SENS:FUNC 'DVM'\n", nullptr, nullptr}, 0, "READ?", 64, 64, 1},
    };
    gReply = std::string_view(reinterpret_cast<const char*>(data), size);
    for (const ReadingCommands& reading : readings) {
        double value = -1;
        InstrumentError err{};
        std::string seen(gReply.substr(0, std::min(reading.replySize - 1, reading.numberChars)));
        seen.resize(std::strlen(seen.c_str()));
        const std::optional<double> expected = LeadingNumber(seen.c_str(), seen.size());
        Check(ReadNumber(reading, 0, value, err) == (expected ? 1 : 0));
        if (expected) {
            Check(value == *expected * reading.scale);
        } else {
            Check(value == -1 && strnlen(err.statusDesc, sizeof err.statusDesc) < sizeof err.statusDesc);
            for (const char* c = err.statusDesc; *c != '\0'; ++c) Check(*c >= ' ' && *c <= '~');
        }
    }
    double untouched = 7;
    InstrumentError err{};
    Check(ReadNumber(readings[0], 1, untouched, err) == 0 && untouched == 7);
    return 0;
}
