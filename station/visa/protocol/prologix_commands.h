// The host side of a Prologix-style GPIB controller (GPIB-USB on a serial line, GPIB-
// Ethernet on TCP port 1234): the commands that set it up, address an instrument, read
// from it and clear it, and the escaping of data for the instrument. An unescaped CR or
// LF ends a line; a line beginning with "++" is for the controller, any other goes to the
// addressed instrument, with the controller's end of message (++eos, ++eoi) after it.
// The splitting of the host's lines is here too, for the controller the simulator plays.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace visa::prologix {

// Controller mode, no read after each write, EOI with the last byte, LF appended to each
// message, and the longest wait for a byte from the instrument the controller allows.
std::string SetupCommands();
// Addresses the instrument: primary address 0..30, secondary 0..30 when given.
std::string AddressCommand(int primary, std::optional<int> secondary);
// Asks the controller for its version: the answer, a line of its own, tells that a
// controller is there and marks the end of everything it sent before.
std::string VersionCommand();
// Reads one message from the instrument, up to its EOI.
std::string ReadCommand();
// Sends the instrument the selected device clear.
std::string ClearCommand();
// The message for the instrument, its CR, LF, ESC and '+' escaped; one line feed at its
// end is left to the controller's end of message.
std::string WriteCommand(std::string_view message);

// One line from the host, escapes removed.
struct HostLine {
    bool forController = false; // a "++" command (text without the "++")
    std::string text;
};

class HostLineSplitter {
public:
    void Append(std::string_view bytes) { pending_.append(bytes); }
    // The next whole line; empty lines are skipped.
    std::optional<HostLine> Next();
    std::size_t Pending() const { return pending_.size(); }

private:
    std::string pending_;
};

} // namespace visa::prologix
