// Feeds exactly sized, unterminated inputs to the MEID routines, so a read past the
// characters they may examine is caught, and checks that a computed digit verifies and
// that an MEID made from any text is in its one form and made again from that form.
#include "meid.h"
#include "meid_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<Meid> meid = Meid::FromText(text)) {
        const std::string form = meid->Text();
        if (form.size() != 15 || VerifyMEID(form.c_str()) != 0 || Meid::FromText(form) != meid) std::abort();
        for (const char c : form)
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) std::abort();
    }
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
