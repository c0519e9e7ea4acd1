// VISA resource names as our own VISA understands them, parsed into what each transport
// needs. Keywords are matched without regard to case; a board number may follow a keyword.
//
//   TCPIP[board]::<host>::<port>::SOCKET           SCPI over a raw TCP socket
//   TCPIP[board]::<host>[::<device name>][::INSTR] VXI-11 (device name inst0 unless given;
//                                                  gpib0,<address> behind a LAN/GPIB gateway)
//   ASRL<n>::INSTR, ASRL<device path>::INSTR       a serial line (/dev/ttyS<n-1>)
//   USB[board]::<vendor>::<product>::<serial>[::<interface>][::INSTR]
//                                                  USBTMC through the kernel's driver
//   PROLOGIX::ASRL<n or path>::<address>[::<secondary>]
//   PROLOGIX::TCPIP[board]::<host>::<port>::<address>[::<secondary>]
//                                                  a GPIB instrument behind a Prologix-style
//                                                  controller on a serial line or TCP
//
// A host may be an IPv6 address in brackets ("[::1]"). GPIB names ("GPIB0::5::0::INSTR")
// are recognised as such: they are reached only through an alias.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace visa {

struct SocketResource {
    std::string host;
    std::string port; // decimal, 1..65535
};

struct Vxi11Resource {
    std::string host;
    std::string device; // the VXI-11 device name: "inst0", "gpib0,5", ...
};

struct SerialResource {
    std::string device; // a device path
};

struct UsbtmcResource {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::string serial;
    std::optional<int> interfaceNumber;
};

struct PrologixResource {
    std::variant<SerialResource, SocketResource> controller;
    int primary = 0;              // 0..30
    std::optional<int> secondary; // 0..30
};

struct GpibResource {
    int board = 0;
    int primary = 0;
};

using Resource =
    std::variant<SocketResource, Vxi11Resource, SerialResource, UsbtmcResource, PrologixResource, GpibResource>;

// The resource a name stands for, or nullopt when it is no resource name of ours.
std::optional<Resource> ParseResourceName(std::string_view name);

} // namespace visa
