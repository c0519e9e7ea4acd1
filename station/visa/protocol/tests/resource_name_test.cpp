// Resource names: each kind parsed into its parts, and names that are none of ours.
#include "resource_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace visa;

// The parsed name as one text, so that a table can give what each name must become.
std::string Described(const std::string& name)
{
    const auto resource = ParseResourceName(name);
    // The other results start with a kind word and a space, so "none" cannot be mistaken for a
    // parsed name.
    if (!resource) return "none";
    // There is one overload for each alternative of Resource. std::visit needs them all, so an
    // alternative added to the variant stops this from compiling until it is described here too.
    struct Describe {
        std::string operator()(const SocketResource& r) const { return "socket " + r.host + " " + r.port; }
        std::string operator()(const Vxi11Resource& r) const { return "vxi11 " + r.host + " " + r.device; }
        std::string operator()(const SerialResource& r) const { return "serial " + r.device; }
        std::string operator()(const UsbtmcResource& r) const
        {
            // The ids are printed in decimal whatever base the name used, so 0x0957 shows as 2391.
            // A missing interface shows as "-", which keeps it apart from interface 0.
            return "usb " + std::to_string(r.vendor) + " " + std::to_string(r.product) + " " + r.serial + " " +
                   (r.interfaceNumber ? std::to_string(*r.interfaceNumber) : "-");
        }
        std::string operator()(const PrologixResource& r) const
        {
            // std::get throws when the variant holds the other alternative, so the kind is asked
            // for first. A serial controller shows as its path, a TCP one as host:port.
            const std::string controller =
                std::holds_alternative<SerialResource>(r.controller)
                    ? std::get<SerialResource>(r.controller).device
                    : std::get<SocketResource>(r.controller).host + ":" + std::get<SocketResource>(r.controller).port;
            // The secondary address is added only when present, so "5" and "5 2" tell an absent
            // one from a given one.
            return "prologix " + controller + " " + std::to_string(r.primary) +
                   (r.secondary ? " " + std::to_string(*r.secondary) : "");
        }
        std::string operator()(const GpibResource& r) const
        {
            // GpibResource has no field for a secondary address, so the second 0 of
            // "GPIB0::5::0::INSTR" leaves no trace in "gpib 0 5".
            return "gpib " + std::to_string(r.board) + " " + std::to_string(r.primary);
        }
    };
    return std::visit(Describe{}, *resource);
}

TEST(ResourceName, EachKindGivesItsParts)
{
    // Several rows sit right at a bound: ASRL1 is /dev/ttyS0, so ASRL0 has no line to stand for;
    // ports 0 and 65536 lie just outside 1..65535; vendor 0x10000 needs a seventeenth bit; and
    // GPIB address 31 is one past the highest, 30.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TCPIP0::192.0.2.10::5025::SOCKET", "socket 192.0.2.10 5025"},
        {"tcpip::lab-psu::5025::socket", "socket lab-psu 5025"},
        {"TCPIP0::[::1]::5025::SOCKET", "socket ::1 5025"},
        {"TCPIP0::192.0.2.10::INSTR", "vxi11 192.0.2.10 inst0"},
        {"TCPIP::127.0.0.1::inst0::INSTR", "vxi11 127.0.0.1 inst0"},
        {"TCPIP0::gw.example::gpib0,5::INSTR", "vxi11 gw.example gpib0,5"},
        {"TCPIP1::gw.example::gpib0,5", "vxi11 gw.example gpib0,5"},
        {"TCPIP0::192.0.2.10", "vxi11 192.0.2.10 inst0"},
        {"ASRL1::INSTR", "serial /dev/ttyS0"},
        {"ASRL/dev/ttyUSB1::INSTR", "serial /dev/ttyUSB1"},
        {"USB0::0x0957::0x0B0B::MY12345678::INSTR", "usb 2391 2827 MY12345678 -"},
        {"USB::2391::2827::MY1::0::INSTR", "usb 2391 2827 MY1 0"},
        {"USB0::0x05E6::0x2306::4040123::1", "usb 1510 8966 4040123 1"},
        {"PROLOGIX::ASRL/dev/ttyUSB1::5", "prologix /dev/ttyUSB1 5"},
        {"PROLOGIX::ASRL3::5::2", "prologix /dev/ttyS2 5 2"},
        {"prologix::TCPIP::192.0.2.20::1234::5", "prologix 192.0.2.20:1234 5"},
        {"GPIB0::5::0::INSTR", "gpib 0 5"},
        {"GPIB::22::INSTR", "gpib 0 22"},
        // Names that are none of ours, or out of their bounds.
        {"", "none"},
        {"TCPIP0::host::0::SOCKET", "none"},
        {"TCPIP0::host::65536::SOCKET", "none"},
        {"TCPIP0::host::50x5::SOCKET", "none"},
        {"TCPIP0::::5025::SOCKET", "none"},
        {"TCPIP0::ho st::INSTR", "none"},
        {"TCPIP0::host::SOCKET", "none"},
        {"TCPIPX::host::INSTR", "none"},
        {"ASRL0::INSTR", "none"},
        {"ASRLttyUSB0::INSTR", "none"},
        {"USB0::0x10000::0x1::SN::INSTR", "none"},
        {"USB0::0x0957::0x0B0B::INSTR", "none"},
        {"PROLOGIX::ASRL/dev/ttyUSB1::31", "none"},
        {"PROLOGIX::ASRL/dev/ttyUSB1", "none"},
        {"PROLOGIX::TCPIP::host::5", "none"},
        {"GPIB0::31::INSTR", "none"},
        {"VXI0::1::INSTR", "none"},
    };
    // EXPECT_EQ does not stop the test, so one run reports every row that differs, and the
    // streamed name tells which row it was.
    for (const auto& [name, expected] : cases) EXPECT_EQ(Described(name), expected) << name;
}

} // namespace
