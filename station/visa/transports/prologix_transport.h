// A GPIB instrument behind a Prologix-style controller, on a serial line (GPIB-USB) or TCP
// (GPIB-Ethernet). Opening sets the controller up (prologix_commands.h), addresses the
// instrument and asks the controller's version, which tells that a controller answers. A
// write sends the message escaped; a read asks for one message up to EOI ("++read eoi") and
// takes it up to its line feed. After a read that timed out, the next write first clears
// the instrument ("++clr", dropping the answer it still owes) and asks the version again:
// whatever the controller sent before that answer is the late answer, and is dropped.
#pragma once

#include "visa_transport.h"

ViStatus OpenPrologix(const visa::PrologixResource& resource, std::unique_ptr<VisaTransport>& transport,
                      std::string& cause);
