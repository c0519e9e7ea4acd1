// Splits the input into text, find and replacement, sizes the buffer exactly for the
// result as the label code does, and checks the result against a plain reference.
#include "textsub.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string in(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts{""};
    for (char c : in) {
        if (c == '\0' && parts.size() < 3) parts.emplace_back();
        else if (c != '\0') parts.back() += c;
    }
    parts.resize(3);
    const std::string& text = parts[0];
    const std::string& find = parts[1];
    const std::string& with = parts[2];

    std::string expected;
    if (find.empty()) {
        expected = text;
    } else {
        size_t from = 0;
        for (size_t at; (at = text.find(find, from)) != std::string::npos; from = at + find.size())
            expected += text.substr(from, at - from) + with;
        expected += text.substr(from);
    }

    std::vector<char> buffer(std::max(text.size(), expected.size()) + 1);
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    ReplaceStr(buffer.data(), find.c_str(), with.empty() && (size & 1) ? nullptr : with.c_str());
    if (expected != buffer.data()) std::abort();
    return 0;
}
