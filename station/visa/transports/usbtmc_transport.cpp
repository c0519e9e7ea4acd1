// The USBTMC device lookup in sysfs and the kernel driver's transport. See usbtmc_transport.h.
#include "usbtmc_transport.h"

#include "descriptor.h"
#include "line_transport.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <linux/usb/tmc.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Shorter time-outs are raised to this before they go to the driver: 50 becomes 100.
constexpr unsigned kDriverMinimumTimeoutMs = 100;
constexpr std::size_t kChunk = 4096;

// The directories for sysfs and the device nodes, shared by the lookup and the error text. Set
// them before opening, as FindDevice reads them at each open.
UsbtmcRoots gRoots;

// The first line of a sysfs attribute, or nothing.
std::optional<std::string> Attribute(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    return line;
}

// Takes the text only if all of it is hexadecimal digits: 0957 gives 0x957, while 0x0957 stops at
// the x and gives nothing. Nothing is unequal to every number, so an attribute that is missing or
// malformed makes Matches fail.
std::optional<unsigned> Hex(const std::optional<std::string>& text)
{
    if (!text || text->empty()) return std::nullopt;
    unsigned value = 0;
    const auto parsed = std::from_chars(text->data(), text->data() + text->size(), value, 16);
    if (parsed.ec != std::errc() || parsed.ptr != text->data() + text->size()) return std::nullopt;
    return value;
}

bool Matches(const std::filesystem::path& entry, const visa::UsbtmcResource& resource)
{
    std::error_code ec;
    // The device entry is a link to the directory of the USB interface. It must be resolved first,
    // because the parent is then the USB device itself, where the ids and the serial number are
    // kept.
    const std::filesystem::path usbInterface = std::filesystem::canonical(entry / "device", ec);
    if (ec) return false;
    const std::filesystem::path usbDevice = usbInterface.parent_path();
    if (Hex(Attribute(usbDevice / "idVendor")) != resource.vendor) return false;
    if (Hex(Attribute(usbDevice / "idProduct")) != resource.product) return false;
    if (Attribute(usbDevice / "serial") != resource.serial) return false;
    // A resource without an interface number accepts whichever interface of the device comes first
    // in FindDevice's order.
    if (!resource.interfaceNumber) return true;
    return Hex(Attribute(usbInterface / "bInterfaceNumber")) == static_cast<unsigned>(*resource.interfaceNumber);
}

// The device node of the first matching interface, in the order of the driver's numbers.
std::optional<std::filesystem::path> FindDevice(const visa::UsbtmcResource& resource)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error code forms do not throw: without a usbmisc directory the loop does not run, and
    // the device counts as not found.
    for (std::filesystem::directory_iterator it(gRoots.sys / "class/usbmisc", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("usbtmc")) names.push_back(name);
    }
    // Shorter names go first, then by text, which puts usbtmc2 before usbtmc10. By text alone
    // usbtmc10 would come first.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const auto& name : names)
        if (Matches(gRoots.sys / "class/usbmisc" / name, resource)) return gRoots.dev / name;
    return std::nullopt;
}

// Wants the errno of the call that just failed, before another call can change it. A device that
// is gone or no longer responds on the bus counts as a lost connection.
ViStatus DriverFailure(int error)
{
    if (error == ETIMEDOUT) return VI_ERROR_TMO;
    if (error == ENODEV || error == ESHUTDOWN || error == EPIPE || error == EIO) return VI_ERROR_CONN_LOST;
    return VI_ERROR_IO;
}

class KernelUsbtmcTransport : public VisaTransport {
public:
    explicit KernelUsbtmcTransport(Descriptor fd) : fd_(std::move(fd)) {}

    ViStatus Write(std::string_view message, ViUInt32 timeoutMs) override
    {
        // The driver keeps its time-out with the open file, so it is set again for each call,
        // which may bring a different one.
        if (!SetTimeout(timeoutMs)) return DriverFailure(errno);
        if (clearOwed_) {
            // After a read that timed out, the device is cleared before the next command, so that
            // the old answer is not read as the new one. The flag stays set if the clear fails,
            // and the next write tries again.
            if (ioctl(fd_.Get(), USBTMC_IOCTL_CLEAR) != 0) return DriverFailure(errno);
            clearOwed_ = false;
        }
        // The driver may take only part of the message, so the rest is offered until none is left.
        // A call interrupted by a signal is simply repeated.
        while (!message.empty()) {
            const ssize_t written = write(fd_.Get(), message.data(), message.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return DriverFailure(errno);
            message.remove_prefix(static_cast<std::size_t>(written));
        }
        return VI_SUCCESS;
    }

    ViStatus Read(std::string& message, std::size_t most, ViUInt32 timeoutMs) override
    {
        message.clear();
        if (!SetTimeout(timeoutMs)) return DriverFailure(errno);
        char chunk[kChunk];
        for (;;) {
            const ssize_t got = read(fd_.Get(), chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                if (errno == ETIMEDOUT) clearOwed_ = true;
                return DriverFailure(errno);
            }
            // A read of 0 bytes counts as short, so the check below returns before it would ask an
            // empty view for its last byte.
            const std::string_view bytes(chunk, static_cast<std::size_t>(got));
            // Reading goes on after most is reached, so the rest of the message does not stay for
            // the next read. An answer of 5000 bytes comes as 4096 and then 904, and the short
            // second read ends it.
            if (message.size() < most) message.append(bytes.substr(0, most - message.size()));
            // The driver ends a read at the device's end of message: a short read.
            if (got < static_cast<ssize_t>(sizeof chunk) || bytes.back() == '\n') return VI_SUCCESS;
        }
    }

private:
    bool SetTimeout(ViUInt32 timeoutMs)
    {
        __u32 timeout = std::max<ViUInt32>(timeoutMs, kDriverMinimumTimeoutMs);
        return ioctl(fd_.Get(), USBTMC_IOCTL_SET_TIMEOUT, &timeout) == 0;
    }

    Descriptor fd_;
    bool clearOwed_ = false;
};

} // namespace

void SetUsbtmcRoots(UsbtmcRoots roots)
{
    gRoots = std::move(roots);
}

ViStatus OpenUsbtmc(const visa::UsbtmcResource& resource, std::unique_ptr<VisaTransport>& transport, std::string& cause)
{
    const auto device = FindDevice(resource);
    if (!device) {
        char ids[32];
        std::snprintf(ids, sizeof ids, "%04x:%04x", resource.vendor, resource.product);
        cause = std::string("No USBTMC device ") + ids + " with the serial number " + resource.serial +
                " is plugged in (none under " + (gRoots.sys / "class/usbmisc").string() + ").";
        return VI_ERROR_RSRC_NFOUND;
    }
    Descriptor fd(open(device->c_str(), O_RDWR | O_CLOEXEC));
    if (fd.Get() < 0) {
        // Saved at once, because building the text may itself change errno.
        const int failure = errno;
        cause = device->string() + " cannot be opened: " + std::strerror(failure) +
                (failure == EACCES ? " (a udev rule must give the station's user access to it)." : ".");
        return VI_ERROR_RSRC_NFOUND;
    }
    __u32 timeout = 0;
    // Asking for the time-out tells whether the kernel's USBTMC driver is behind the node. If the
    // request fails, the node is used as a plain byte stream with a message per line.
    if (ioctl(fd.Get(), USBTMC_IOCTL_GET_TIMEOUT, &timeout) == 0) {
        transport = std::make_unique<KernelUsbtmcTransport>(std::move(fd));
        return VI_SUCCESS;
    }
    // Gives up this descriptor first, since OpenDevice opens the same node again for itself.
    fd = Descriptor();
    std::unique_ptr<VisaStream> stream;
    const ViStatus opened = VisaStream::OpenDevice(device->string(), stream, cause);
    if (opened < 0) return opened;
    transport = std::make_unique<LineTransport>(std::move(stream));
    return VI_SUCCESS;
}
