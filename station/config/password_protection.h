// Protection of the database password kept in a product configuration file. The file
// holds the password sealed with libsodium's crypto_secretbox under a key of this
// workstation's user, so a copied product folder carries no usable password. The key is
// made on first need and kept in $XDG_CONFIG_HOME/meid-station/password.key (by default
// ~/.config/meid-station/password.key), readable by its owner only (0600, in a folder of
// mode 0700), outside every product folder.
//
// The protected form is kPasswordPrefix followed by base64 of nonce and sealed box,
// without blanks. A stored value without the prefix is the password itself: one entered
// by hand keeps working and is protected at the next write.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kPasswordPrefix = "meidpw1:";

// size zeroed bytes of libsodium's guarded memory (sodium_malloc): between guard pages,
// left out of core dumps and kept from swap where the system allows. They stay until the
// process ends; a process that cannot have them ends at once.
char* GuardedBytes(std::size_t size);

// A keyless hash of a password, to tell whether it changed without keeping a copy of it.
using PasswordDigest = std::array<unsigned char, 32>;
PasswordDigest DigestOfPassword(std::string_view password);

// Overwrites the bytes of text with zeros, then empties it.
void WipeText(std::string& text);

// The file that holds this workstation's password key.
std::string PasswordKeyPath();

// The protected form of password; empty when the key cannot be made or read, and then
// problem (when given) says why, naming the key file.
std::optional<std::string> ProtectPassword(std::string_view password, std::string* problem = nullptr);

enum class StoredPassword {
    Clear,      // no prefix: the value is the password
    Opened,     // protected and opened with this workstation's key
    Unreadable, // protected, but not under this workstation's key (or damaged)
};

// Turns a stored value back into the password. On Unreadable, password is left as it was
// and problem (when given) says why: the key file and what is wrong with it, a key missing
// on this workstation, or a damaged value.
StoredPassword RevealPassword(std::string_view stored, std::string& password, std::string* problem = nullptr);
