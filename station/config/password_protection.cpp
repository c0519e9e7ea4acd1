// Key file handling and sealing with crypto_secretbox; see password_protection.h.
// The key is written under a temporary name and linked into place, so two stations that
// start together agree on one key and nobody ever reads a half-written one.
#include "password_protection.h"

#include "descriptor.h"
#include "durable_file.h"
#include "home_folder.h"
#include "system_calls.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// The key, wiped from memory when it goes out of scope.
class KeyHolder {
public:
    KeyHolder() = default;
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;
    ~KeyHolder() { sodium_memzero(key_.data(), key_.size()); }
    Key& Bytes() { return key_; }

private:
    Key key_{};
};

std::string KeyFolder()
{
    const std::string config = ConfigFolder();
    return config.empty() ? "" : config + "/meid-station";
}

enum class KeyFile { Read, Missing, Refused };

// Reads the key file; refuses one that is not a plain file of this user, readable by
// others, or of the wrong size, and says why in problem. The file is opened without
// blocking, so a FIFO in its place is refused rather than waited on.
KeyFile ReadKey(const std::string& path, Key& key, std::string& problem)
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) {
        const int cause = errno;
        if (cause == ENOENT) {
            problem = "there is no password key " + path + " here, so it was protected on another workstation";
            return KeyFile::Missing;
        }
        problem =
            "the password key " + path +
            (cause == ELOOP ? " is a symbolic link" : " can not be opened (" + std::string(std::strerror(cause)) + ")");
        return KeyFile::Refused;
    }
    struct stat info {};
    const char* refusal = nullptr;
    if (::fstat(file.Get(), &info) != 0) refusal = "can not be examined";
    else if (!S_ISREG(info.st_mode)) refusal = "is not a regular file";
    else if (info.st_uid != ::geteuid()) refusal = "belongs to another user";
    else if ((info.st_mode & 077) != 0) refusal = "is open to other users (it must have mode 0600)";
    else if (info.st_size != static_cast<off_t>(key.size())) refusal = "does not have the size of a key";
    std::size_t got = 0;
    while (refusal == nullptr && got < key.size()) {
        const ssize_t n = ::read(file.Get(), key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) refusal = "can not be read";
        else got += static_cast<std::size_t>(n);
    }
    if (refusal == nullptr) return KeyFile::Read;
    problem = "the password key " + path + " " + refusal;
    return KeyFile::Refused;
}

// A fresh key at path, unless another station put its key there first (that key wins).
int WriteNewKey(const std::string& path)
{
    KeyHolder fresh;
    randombytes_buf(fresh.Bytes().data(), fresh.Bytes().size());
    const std::string_view bytes(reinterpret_cast<const char*>(fresh.Bytes().data()), fresh.Bytes().size());
    return LinkNewFile(path, bytes);
}

bool LoadKey(bool create, Key& key, std::string& problem)
{
    if (sodium_init() < 0) {
        problem = "libsodium can not be started";
        return false;
    }
    const std::string folder = KeyFolder();
    if (folder.empty()) {
        problem = "the home folder of this user is not known, so there is no password key";
        return false;
    }
    const std::string path = folder + "/password.key";
    const KeyFile found = ReadKey(path, key, problem);
    if (found == KeyFile::Read) return true;
    // A key that is present but refused is never replaced: it may still open other files.
    if (!create || found == KeyFile::Refused) return false;
    int error = EnsureFolder(ConfigFolder(), 0700);
    if (error == 0) error = EnsureFolder(folder, 0700);
    if (error == 0) error = WriteNewKey(path);
    if (error != 0) {
        problem = "the password key " + path + " can not be made (" + std::strerror(error) + ")";
        return false;
    }
    return ReadKey(path, key, problem) == KeyFile::Read;
}
} // namespace

char* GuardedBytes(std::size_t size)
{
    void* bytes = sodium_init() < 0 ? nullptr : sodium_malloc(size);
    if (bytes == nullptr) std::abort();
    sodium_memzero(bytes, size);
    return static_cast<char*>(bytes);
}

PasswordDigest DigestOfPassword(std::string_view password)
{
    static_assert(std::tuple_size_v<PasswordDigest> == crypto_generichash_BYTES);
    PasswordDigest digest{};
    if (sodium_init() < 0) std::abort();
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(password.data()),
                       password.size(), nullptr, 0);
    return digest;
}

void WipeText(std::string& text)
{
    sodium_memzero(text.data(), text.size());
    text.clear();
}

std::string PasswordKeyPath()
{
    const std::string folder = KeyFolder();
    return folder.empty() ? "" : folder + "/password.key";
}

std::optional<std::string> ProtectPassword(std::string_view password, std::string* problem)
{
    KeyHolder key;
    std::string why;
    if (!LoadKey(true, key.Bytes(), why)) {
        if (problem != nullptr) *problem = why;
        return std::nullopt;
    }
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + password.size());
    unsigned char* nonce = sealed.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(password.data()), password.size(), nonce,
                          key.Bytes().data());
    std::string text(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.find('\0'));
    return std::string(kPasswordPrefix) + text;
}

StoredPassword RevealPassword(std::string_view stored, std::string& password, std::string* problem)
{
    if (!stored.starts_with(kPasswordPrefix)) {
        password.assign(stored);
        return StoredPassword::Clear;
    }
    std::string why;
    const auto unreadable = [&](std::string reason) {
        if (problem != nullptr) *problem = std::move(reason);
        return StoredPassword::Unreadable;
    };
    const std::string_view encoded = stored.substr(kPasswordPrefix.size());
    // Room for at least one byte, so that libsodium is never handed an empty buffer.
    std::vector<unsigned char> sealed(encoded.size() + 1);
    std::size_t length = 0;
    if (sodium_init() < 0) return unreadable("libsodium can not be started");
    if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return unreadable("its protected value is damaged");
    }
    KeyHolder key;
    if (!LoadKey(false, key.Bytes(), why)) return unreadable(why);
    const std::size_t clearLength = length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES;
    std::vector<unsigned char> clear(clearLength + 1); // never empty, so its data is a real buffer
    if (crypto_secretbox_open_easy(clear.data(), sealed.data() + crypto_secretbox_NONCEBYTES,
                                   length - crypto_secretbox_NONCEBYTES, sealed.data(), key.Bytes().data()) != 0) {
        return unreadable("it was protected on another workstation, or its protected value is damaged");
    }
    password.assign(clear.begin(), clear.begin() + static_cast<std::ptrdiff_t>(clearLength));
    sodium_memzero(clear.data(), clear.size());
    return StoredPassword::Opened;
}
