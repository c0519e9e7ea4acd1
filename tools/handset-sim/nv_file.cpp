// Reading and crash-safe writing of the simulator's NV memory file.
#include "nv_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <utility>

#include "descriptor.h"
#include "sim_items.h"

namespace handset_sim {

namespace {

// Turns an NV memory map into text and back, and loads and saves that text as a file. Formatting
// and parsing have to stay in step: the zero bytes that FormatNvMemory drops are filled in again
// by ParseNvMemory, which also skips this header as a comment. Loading parses the whole file or
// throws, so no half-read memory comes back, and saving formats the whole text before it touches
// the disk.
constexpr std::string_view kHeader = "# handset-sim NV memory: item number, then its data in hexadecimal\n";

std::runtime_error LineError(int line, const std::string& what)
{
    return std::runtime_error("NV memory line " + std::to_string(line) + ": " + what);
}

std::runtime_error SystemError(const std::string& what, const std::string& path)
{
    return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

} // namespace

std::string FormatNvMemory(const NvMemory& memory)
{
    std::string text(kHeader);
    char pair[3];
    for (const auto& [item, data] : memory) {
        text += std::to_string(item);
        // Only zeros at the end are dropped: 01 00 02 00 00 is written as 010002, because the zero
        // in the middle holds the place of the 02.
        std::size_t used = data.size();
        while (used > 0 && data[used - 1] == 0) --used;
        // An item whose data is all zero becomes a line with its number alone. It still has to be
        // written, since an item missing from the map reads as not active.
        if (used > 0) text += ' ';
        for (std::size_t i = 0; i < used; ++i) {
            std::snprintf(pair, sizeof pair, "%02X", data[i]);
            text += pair;
        }
        text += '\n';
    }
    return text;
}

NvMemory ParseNvMemory(std::string_view text)
{
    NvMemory memory;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is taken whole, and the empty rest then ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t blank = line.find(' ');
        const std::string_view item_text = line.substr(0, blank);
        const std::string_view hex = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        // Wider than an item number, so that 65536 is seen as too large instead of wrapping to 0.
        unsigned item = 0;
        const auto [ptr, ec] = std::from_chars(item_text.data(), item_text.data() + item_text.size(), item);
        if (ec != std::errc() || ptr != item_text.data() + item_text.size() || item_text.empty() || item > 0xFFFF) {
            throw LineError(number, "not an item number");
        }
        const auto data = ItemFromHex(hex);
        if (!data) throw LineError(number, "data is not up to 128 bytes of hexadecimal");
        // emplace leaves an existing entry alone and reports false, which is how a repeated item
        // is noticed.
        if (!memory.emplace(static_cast<std::uint16_t>(item), *data).second)
            throw LineError(number, "item given twice");
    }
    return memory;
}

std::optional<NvMemory> LoadNvFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Only a missing file counts as no memory yet; a file that exists but does not open is an
        // error, so it is not mistaken for a fresh handset.
        if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return std::nullopt;
        throw SystemError("cannot read", path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseNvMemory(text.str());
}

void SaveNvFile(const std::string& path, const NvMemory& memory)
{
    // In the same directory as the target, because rename cannot replace a file across file
    // systems.
    const std::string tmp = path + ".new";
    const std::string text = FormatNvMemory(memory);
    {
        Descriptor fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (fd.Get() < 0) throw SystemError("cannot create", tmp);
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd.Get(), text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::unlink(tmp.c_str());
                throw SystemError("cannot write", tmp);
            }
            done += static_cast<std::size_t>(n);
        }
        // The data has to reach the disk before the rename makes it the current file. Release
        // gives up ownership, so the descriptor is closed once and the result of close can be
        // checked.
        if (::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0) {
            ::unlink(tmp.c_str());
            throw SystemError("cannot write", tmp);
        }
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        // The message is built before unlink, which may change errno.
        const std::runtime_error error = SystemError("cannot replace", path);
        ::unlink(tmp.c_str());
        throw error;
    }
}

} // namespace handset_sim
