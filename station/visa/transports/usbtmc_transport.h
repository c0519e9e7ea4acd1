// USBTMC instruments through the kernel's usbtmc driver. The device of a resource name is
// found in sysfs: each <sys>/class/usbmisc/usbtmc<N> whose interface (bInterfaceNumber)
// and USB device (idVendor, idProduct, serial) match is opened as <dev>/usbtmc<N>. The
// driver passes one message per write and read; a read waits at most the session's time-out
// (the driver's own, set before each read, at least its 100 ms), and after a read that timed
// out the next write first clears the device (USBTMC_IOCTL_CLEAR), dropping its late answer.
// The driver offers no wait that could be cut into slices (it never reports a message ready
// to poll), so the window is not drawn while it waits, which a supply that answers never
// makes noticeable.
//
// A character device there that does not take the driver's requests (the pseudo-terminal
// that stands in for the driver in the tests) is spoken to a line per message
// (line_transport.h).
#pragma once

#include "visa_transport.h"

#include <filesystem>

struct UsbtmcRoots {
    std::filesystem::path sys = "/sys";
    std::filesystem::path dev = "/dev";
};

// Where sysfs and the device nodes are looked for; the system's unless a test says otherwise.
void SetUsbtmcRoots(UsbtmcRoots roots);

ViStatus OpenUsbtmc(const visa::UsbtmcResource& resource, std::unique_ptr<VisaTransport>& transport,
                    std::string& cause);
