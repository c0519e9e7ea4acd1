// VXI-11 over TCP, written by hand over our own streams (visa_stream.h) rather than
// through libtirpc's client: every wait then ends at the session's deadline while the
// station window keeps drawing, a lost connection is told as such, and the few messages
// stay pure functions (vxi11_messages.h) that the tests and the simulator share.
//
// Opening asks the host's portmapper for the core channel's TCP port, connects to it and
// creates a link to the device name (inst0, or gpib0,<address> behind a gateway). A write
// is one or more device_write calls, the last with the END flag; a read is device_read
// calls until the END reason. Every call waits for a lock held by another client within
// the same time-out (a device locked past it fails with VI_ERROR_RSRC_LOCKED). After a
// read that timed out, the next write first clears the device (device_clear), which drops
// the answer it may still give; a reply that comes after its call gave up is recognised by
// its transaction number and dropped. The link is destroyed when the session closes.
#pragma once

#include "visa_transport.h"

#include <cstdint>

// The port the portmapper is asked on; 111 unless a test runs one of its own.
void SetPortmapperPort(std::uint16_t port);

ViStatus OpenVxi11(const visa::Vxi11Resource& resource, std::unique_ptr<VisaTransport>& transport, std::string& cause);
