// The byte streams under our own VISA: a TCP connection (an instrument's SCPI socket, a
// VXI-11 channel, a GPIB-Ethernet controller), a serial line or another character device.
// A stream keeps its descriptor and nothing else; every wait on it ends at a deadline, and
// while it waits the station window keeps drawing (user input is left queued, so no
// operator action can start another instrument call in the middle of one).
#pragma once

#include "visa.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

using Deadline = std::chrono::steady_clock::time_point;

Deadline DeadlineAfter(ViUInt32 milliseconds);

class VisaStream {
public:
    // Each open gives, when it fails, a sentence for the operator on why in cause.

    // Connects to host:port within connectMs; VI_ERROR_RSRC_NFOUND when nobody answers.
    static ViStatus ConnectTcp(const std::string& host, const std::string& port, ViUInt32 connectMs,
                               std::unique_ptr<VisaStream>& stream, std::string& cause);
    // Opens a serial device raw at 9600 baud, 8 data bits, no parity, one stop bit.
    static ViStatus OpenSerial(const std::string& device, std::unique_ptr<VisaStream>& stream, std::string& cause);
    // Opens a character device as it is (a terminal among them made raw, its speed left).
    static ViStatus OpenDevice(const std::string& device, std::unique_ptr<VisaStream>& stream, std::string& cause);

    VisaStream(const VisaStream&) = delete;
    VisaStream& operator=(const VisaStream&) = delete;
    ~VisaStream();

    // Sends all of data before the deadline.
    ViStatus Send(std::string_view data, Deadline deadline);
    // Appends to into what arrives first (at least one byte) before the deadline.
    ViStatus Receive(std::string& into, Deadline deadline);
    // Drops what has arrived, without waiting for more: VI_ERROR_CONN_LOST when the other end
    // has hung up, VI_ERROR_TMO when it is still sending at the deadline.
    ViStatus Discard(Deadline deadline);

private:
    VisaStream(int fd, bool socket) : fd_(fd), socket_(socket) {}

    int fd_;
    bool socket_;
};
