// A message per line over a byte stream: SCPI on a TCP socket, a serial line, or a
// character device that passes messages through as they are (the USBTMC-like stand-in of
// the tests). A write that does not end with a line feed gets one, the way a GPIB write
// ends with END.
//
// Each write first drops what the instrument sent and nobody read, as a GPIB instrument
// drops an unread answer when a new command arrives, so an answer can only be read by the
// query it answers. After a read that timed out, the next write first waits (at most one
// more time-out) for the late answer, and drops it too.
#pragma once

#include "visa_stream.h"
#include "visa_transport.h"

#include <optional>

// Reads one line up to its line feed from stream, after what pending already holds; keeps
// the first `most` bytes in message and leaves what followed the line feed in pending.
ViStatus ReadLine(VisaStream& stream, std::string& pending, std::string& message, std::size_t most, Deadline deadline);

class LineTransport : public VisaTransport {
public:
    explicit LineTransport(std::unique_ptr<VisaStream> stream) : stream_(std::move(stream)) {}
    ViStatus Write(std::string_view message, ViUInt32 timeoutMs) override;
    ViStatus Read(std::string& message, std::size_t most, ViUInt32 timeoutMs) override;

private:
    ViStatus DropUnread(ViUInt32 timeoutMs);

    std::unique_ptr<VisaStream> stream_;
    std::string pending_;                     // received after the end of the last message read
    std::optional<Deadline> lateAnswerUntil_; // after a read timed out: how long its answer may still come
};
