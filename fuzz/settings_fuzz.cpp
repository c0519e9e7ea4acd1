// Arbitrary text as a system settings file, a station file and a product configuration
// file, through the readers' rules over text: nothing is read outside the text, a value
// found is one trimmed line of at most 98 bytes, a key the writer sets reads back as
// written while the other keys keep their values, and the positional lines are lines of
// the text, cut to their bound, with their values inside them.
#include "ini_text.h"
#include "settings_lines.h"
#include "text_fields.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

bool Inside(std::string_view part, std::string_view whole)
{
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

void CheckValue(const std::optional<std::string>& value)
{
    if (!value) return;
    Check(!value->empty() && value->size() <= kIniValueMax);
    Check(value->find('\n') == std::string::npos);
    Check(!Blank(value->front()));
}

const char* const kSections[] = {"Common", "DEMO", "demo", "VISA"};
const char* const kKeys[] = {"GPIB_control", "StationNo", "ModelName", "AutoAllocateMEID", "k"};
const char* const kProductKeys[] = {"ComPort",      "SNLength", "SoftwareVersion", "LineNo", "MFGID",   "GPIBCardNo",
                                    "GPIB_Address", "SNPrefix", "ServerName",      "UserID", "Password"};

void CheckText(std::string_view view, const std::string& setTo)
{
    for (const char* section : kSections) {
        for (const char* key : kKeys) {
            const auto value = IniTextValue(view, section, key);
            CheckValue(value);
            if (value) Check(IniTextKeyCount(view, section, key) >= 1);
        }
    }

    // The writer sets one key; it reads back, and every other key reads as before.
    if (const auto written = IniTextWithValue(view, "DEMO", "AutoAllocateMEID", setTo)) {
        Check(IniTextValue(*written, "DEMO", "AutoAllocateMEID") == setTo);
        for (const char* section : kSections) {
            for (const char* key : kKeys) {
                const bool same = std::string_view(key) == "AutoAllocateMEID" && strcasecmp(section, "DEMO") == 0;
                if (same) continue;
                Check(IniTextValue(*written, section, key) == IniTextValue(view, section, key));
            }
        }
    } else {
        Check(false); // names and value are fine, so the writer never refuses
    }

    if (view.find('\0') != std::string_view::npos) Check(!SettingsTextDamage(view).empty());

    const auto lines = SettingsFileLines(view, std::size(kProductKeys));
    Check(lines.size() <= std::size(kProductKeys));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        Check(Inside(line, view) && line.size() <= kSettingsLineMax && line.find('\n') == std::string_view::npos);
        if (const auto found = KeyLineValue(line, kProductKeys[i])) {
            Check(Inside(*found, line) && found->data() + found->size() == line.data() + line.size());
            const std::string_view word = FirstWord(*found);
            Check(Inside(word, *found));
            for (char c : word) Check(c != ' ' && c != '\t' && c != '\r');
            if (const auto number = LeadingInt(*found)) Check(found->find_first_of("0123456789") != std::string::npos);
            Check(FirstLine(*found).find_first_of("\r\n") == std::string_view::npos);
        }
    }
    if (const auto station = SettingsFileLines(view, 1); !station.empty()) Check(station[0] == lines[0]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Exactly sized copies, so a read past the text is caught; the second one inside the
    // product's section, where most of the file's keys are.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string value = size > 0 ? std::to_string(data[0]) : "0";
    CheckText(text, value);
    const std::string inSection = "[DEMO]\n" + text;
    CheckText(inSection, value);
    return 0;
}
