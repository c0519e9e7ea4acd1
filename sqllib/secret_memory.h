// Memory for what the library keeps that holds the password: the connection text and the
// login it opens a lost connection again with. Its pages are left out of core dumps and
// kept from swap where the system allows (mmap with MADV_DONTDUMP and mlock), and wiped
// when given back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// size zeroed bytes of such memory, for the process's lifetime; the process ends at once
// when there is none.
char* KeptFromDumps(std::size_t size);

// A text in such memory.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text);
    SecretText(const SecretText& other) : SecretText(other.View()) {}
    SecretText& operator=(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText();

    std::string_view View() const { return {bytes_, size_}; }
    // A copy for a call that takes a std::string; the caller lets it go soon.
    std::string Text() const { return std::string(View()); }

private:
    void Free();
    char* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};
