// See secret_memory.h.
#include "secret_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Rounds up to whole pages: with pages of 4096 bytes, 1 and 4096 give 4096, and 4097 gives 8192. 0
// stays 0, a length mmap refuses.
std::size_t Pages(std::size_t size)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

// Whole pages of their own, so that nothing else shares their fate in a dump.
char* MapKept(std::size_t mapped)
{
    void* bytes = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED) return nullptr;
    ::madvise(bytes, mapped, MADV_DONTDUMP);
    ::mlock(bytes, mapped); // best effort: a limit on locked memory leaves it unlocked
    return static_cast<char*>(bytes);
}

} // namespace

char* KeptFromDumps(std::size_t size)
{
    char* bytes = MapKept(Pages(size));
    if (bytes == nullptr) std::abort();
    return bytes;
}

SecretText::SecretText(std::string_view text)
{
    // An empty text owns no mapping, and View() is then empty too.
    if (text.empty()) return;
    mapped_ = Pages(text.size());
    bytes_ = MapKept(mapped_);
    if (bytes_ == nullptr) std::abort();
    std::memcpy(bytes_, text.data(), text.size());
    size_ = text.size();
}

SecretText& SecretText::operator=(const SecretText& other)
{
    // The copy is complete before the move assignment frees the old text.
    if (this != &other) *this = SecretText(other);
    return *this;
}

// The source is left empty, so its destructor does not unmap the pages taken over here.
SecretText::SecretText(SecretText&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0))
{
}

SecretText& SecretText::operator=(SecretText&& other) noexcept
{
    if (this != &other) {
        // Without this the old pages would stay mapped, with their text unwiped.
        Free();
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

SecretText::~SecretText()
{
    Free();
}

void SecretText::Free()
{
    if (bytes_ == nullptr) return;
    // Unlike a plain memset, this is not optimised away although the pages are unmapped next.
    explicit_bzero(bytes_, mapped_);
    ::munlock(bytes_, mapped_);
    ::munmap(bytes_, mapped_);
    bytes_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}
