// The transports under our own VISA, each carrying whole messages to one instrument and
// back: a line per message on a TCP socket, a serial line or a USBTMC-like character device
// (line_transport.h), VXI-11 (vxi11_transport.h), the kernel's USBTMC driver
// (usbtmc_transport.h) and a GPIB instrument behind a Prologix-style controller
// (prologix_transport.h). Each keeps an answer that came too late from being read as the
// answer to a later query, in the way its protocol allows.
#pragma once

#include "resource_name.h"
#include "visa.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class VisaTransport {
public:
    VisaTransport() = default;
    VisaTransport(const VisaTransport&) = delete;
    VisaTransport& operator=(const VisaTransport&) = delete;
    virtual ~VisaTransport() = default;

    // Sends one message, its end marked as the transport marks it, within timeoutMs.
    virtual ViStatus Write(std::string_view message, ViUInt32 timeoutMs) = 0;
    // Reads one message up to its end within timeoutMs and keeps its first `most` bytes
    // in message (the rest is dropped); on a failure message holds what had arrived.
    virtual ViStatus Read(std::string& message, std::size_t most, ViUInt32 timeoutMs) = 0;
};

// The longest wait for an instrument to take a new connection or link.
constexpr ViUInt32 kOpenTimeoutMs = 2000;

// Opens the transport a resource names (a GPIB name has none: VI_ERROR_RSRC_NFOUND). When
// it fails for a reason the status alone does not tell, cause gets a sentence for the
// operator on why (nothing answers there, no such device, no access).
ViStatus OpenTransport(const visa::Resource& resource, std::unique_ptr<VisaTransport>& transport, std::string& cause);
