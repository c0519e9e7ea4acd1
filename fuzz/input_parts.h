// What the fuzz targets share: the parts of an input between 0x1F bytes, and the check
// that ends a run on the first broken promise.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

inline void Check(bool ok)
{
    if (!ok) std::abort();
}

inline std::vector<std::string> Parts(std::string_view input)
{
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t at = input.find('\x1F');
        parts.emplace_back(input.substr(0, at));
        if (at == std::string_view::npos) return parts;
        input.remove_prefix(at + 1);
    }
}
