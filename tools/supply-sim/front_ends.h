// The ways the simulated supply is reached, each as a session over one client's bytes that
// does no I/O of its own: a line per message (a SCPI socket, or the USBTMC-like device of
// the tests), a Prologix-style GPIB controller with the supply at its GPIB address, a
// VXI-11 core channel (device inst0, or gpib0,<address> as behind a LAN/GPIB gateway), and
// a portmapper that names the core channel's port. A session hands each message for the
// supply to its InstrumentPort and gives back what is due to its client, as the supply's
// replies become due: a late reply holds back those behind it, as an instrument answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace supply_sim {

using Clock = std::chrono::steady_clock;

struct InstrumentReply {
    Clock::time_point due;
    std::string text; // line feed included
};

// The supply behind a front end.
class InstrumentPort {
public:
    virtual ~InstrumentPort() = default;
    // Handles one message (without its line feed); the reply and when it is due, if any.
    virtual std::optional<InstrumentReply> Message(std::string_view message) = 0;
};

class FrontEndSession {
public:
    virtual ~FrontEndSession() = default;
    // Takes the bytes that arrived (none when only time has passed) and gives back what is
    // due to the client by now. Sets drop when the client broke its protocol.
    virtual std::string Pump(std::string_view bytes, InstrumentPort& instrument, Clock::time_point now, bool& drop) = 0;
    // When Pump next has something to give without new bytes, if ever.
    virtual std::optional<Clock::time_point> NextEvent() const = 0;
};

// The controller's answer to "++ver".
inline constexpr const char* kPrologixVersion = "Prologix GPIB-USB Controller version 6.107 (simulated)\r\n";

std::unique_ptr<FrontEndSession> NewLineSession();
std::unique_ptr<FrontEndSession> NewPrologixSession(int gpibAddress);
std::unique_ptr<FrontEndSession> NewVxi11Session(int gpibAddress);
std::unique_ptr<FrontEndSession> NewPortmapperSession(std::uint16_t corePort);

} // namespace supply_sim
