// The replacement is built in a working string and copied back over the caller's text, so
// occurrences never overlap and text brought in by a replacement is never searched again.
#include "textsub.h"

#include <cstring>
#include <string>
#include <string_view>

extern "C" void ReplaceStr(char* text, const char* find, const char* replacement)
{
    if (text == nullptr || find == nullptr || *find == '\0') return;
    try {
        const std::string_view needle(find);
        const std::string_view with(replacement ? replacement : "");
        const std::string source(text);
        std::string result;
        result.reserve(source.size());
        size_t from = 0;
        for (size_t at = source.find(needle); at != std::string::npos; at = source.find(needle, from)) {
            result.append(source, from, at - from);
            result.append(with);
            from = at + needle.size();
        }
        result.append(source, from, std::string::npos);
        std::memcpy(text, result.c_str(), result.size() + 1);
    } catch (...) {
        // Out of memory: the caller's text stays as it was.
    }
}
