// The portmapper's messages: the lookup of a program's TCP port (PMAPPROC_GETPORT of
// version 2, what every VXI-11 client asks) and the registration of a program with the
// system's rpcbind (RPCBPROC_SET and RPCBPROC_UNSET of version 3, which rpcbind takes on
// its local socket from any user).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace visa::portmapper {

constexpr std::uint32_t kProgram = 100000;
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kRpcbindVersion = 3;
constexpr std::uint32_t kGetPort = 3;
constexpr std::uint32_t kSet = 1;
constexpr std::uint32_t kUnset = 2;
constexpr std::uint32_t kTcp = 6;
constexpr std::uint16_t kPort = 111;

struct Mapping {
    std::uint32_t program = 0;
    std::uint32_t version = 0;
    std::uint32_t protocol = kTcp;
    std::uint32_t port = 0;
};

std::string Encode(const Mapping& mapping);
std::optional<Mapping> DecodeMapping(std::string_view bytes);
// GETPORT's result: the port, 0 when the program is not registered.
std::string EncodePort(std::uint32_t port);
std::optional<std::uint16_t> DecodePort(std::string_view bytes);

// rpcbind's registration of a program on TCP at a port of 127.0.0.1.
std::string EncodeRegistration(std::uint32_t program, std::uint32_t version, std::uint16_t port,
                               std::string_view owner);
std::optional<bool> DecodeRegistered(std::string_view bytes);

} // namespace visa::portmapper
