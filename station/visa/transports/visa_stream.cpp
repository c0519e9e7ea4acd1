// Sockets, serial lines and character devices for our own VISA, non-blocking, with every
// wait cut into slices of 20 ms so that the window can draw between them.
#include "visa_stream.h"

#include "delay.h"
#include "descriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

// One poll sleeps at most this long, so a silent wait of 2000 ms is about 100 polls, each followed
// by a redraw of the window.
constexpr auto kSlice = std::chrono::milliseconds(20);
constexpr std::size_t kChunk = 4096;

// Waits until fd is ready for events (or has an error or hang-up to report).
ViStatus WaitReady(int fd, short events, Deadline deadline)
{
    // The time left is worked out anew in each pass because drawing takes time too. It is rounded
    // up, so 0.4 ms left polls for 1 ms and not for 0, which would spin. A deadline already passed
    // gives VI_ERROR_TMO without looking at fd, so callers try their transfer first and wait only
    // when it would block.
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return VI_ERROR_TMO;
        pollfd p{fd, events, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min(left, kSlice).count()));
        if (ready > 0) return VI_SUCCESS;
        // A signal only cuts the slice short: it falls through to the redraw and the next pass.
        if (ready < 0 && errno != EINTR) return VI_ERROR_IO;
        ProcessDrawEvents();
    }
}

// Owns the list that getaddrinfo allocates and frees it on every way out of the function that
// holds it. Copies are forbidden because two owners would free the same list twice.
struct AddressList {
    addrinfo* head = nullptr;
    AddressList() = default;
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;
    ~AddressList()
    {
        if (head != nullptr) freeaddrinfo(head);
    }
};

// Starts a non-blocking connect, waits until the socket turns writable and then asks how the
// attempt ended. The output connected is written only on success; the caller then owns that
// descriptor.
ViStatus ConnectOne(const addrinfo& address, Deadline deadline, int& connected)
{
    Descriptor fd(socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol));
    if (fd.Get() < 0) return VI_ERROR_IO;
    if (connect(fd.Get(), address.ai_addr, address.ai_addrlen) != 0) {
        // EINPROGRESS is the normal answer of a non-blocking connect; another error means this
        // address failed at once.
        if (errno != EINPROGRESS) return VI_ERROR_RSRC_NFOUND;
        const ViStatus waited = WaitReady(fd.Get(), POLLOUT, deadline);
        // An address that stays silent counts as nobody there, not as a time-out; a failure of the
        // poll itself keeps its own status.
        if (waited < 0) return waited == VI_ERROR_TMO ? VI_ERROR_RSRC_NFOUND : waited;
        int failure = 0;
        socklen_t size = sizeof failure;
        // Writable only means that the attempt is over, a refused one included; SO_ERROR holds its
        // result.
        if (getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &failure, &size) != 0 || failure != 0)
            return VI_ERROR_RSRC_NFOUND;
    }
    // Commands are short and each waits for its reply: send them at once.
    const int on = 1;
    setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    connected = fd.Release();
    return VI_SUCCESS;
}

// Why a device could not be opened, from errno.
std::string OpenFailure(const std::string& device)
{
    // Saved first, since building the text below may change errno.
    const int failure = errno;
    std::string cause = device + " cannot be opened: " + std::strerror(failure);
    if (failure == EACCES) cause += " (the station's user needs access to it, e.g. the group dialout)";
    return cause + ".";
}

} // namespace

Deadline DeadlineAfter(ViUInt32 milliseconds)
{
    // The steady clock keeps a deadline in place when the system's time of day is set.
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

ViStatus VisaStream::ConnectTcp(const std::string& host, const std::string& port, ViUInt32 connectMs,
                                std::unique_ptr<VisaStream>& stream, std::string& cause)
{
    addrinfo hints{};
    // Both IPv4 and IPv6 addresses are accepted, and ConnectTcp tries them in the order the
    // resolver gives.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port has to be a number; service names are not looked up.
    hints.ai_flags = AI_NUMERICSERV;
    AddressList addresses;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses.head) != 0) {
        cause = "The host " + host + " is not known.";
        return VI_ERROR_RSRC_NFOUND;
    }
    // One deadline covers all addresses: with 2000 ms, a first address that takes 1500 ms to fail
    // leaves 500 ms for the others. The name look-up before it is not counted.
    const Deadline deadline = DeadlineAfter(connectMs);
    ViStatus status = VI_ERROR_RSRC_NFOUND;
    for (const addrinfo* a = addresses.head; a != nullptr; a = a->ai_next) {
        int fd = -1;
        status = ConnectOne(*a, deadline, fd);
        if (status >= 0) {
            // The constructor is private, so std::make_unique could not call it.
            stream.reset(new VisaStream(fd, true));
            return VI_SUCCESS;
        }
    }
    cause = "Nothing answers at " + host + " port " + port + ".";
    return status;
}

ViStatus VisaStream::OpenSerial(const std::string& device, std::unique_ptr<VisaStream>& stream, std::string& cause)
{
    // O_NONBLOCK keeps the open from waiting for a carrier and lets later reads report EAGAIN;
    // O_NOCTTY keeps the line from becoming the station's controlling terminal.
    Descriptor fd(open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        cause = OpenFailure(device);
        return VI_ERROR_RSRC_NFOUND;
    }
    termios line{};
    if (tcgetattr(fd.Get(), &line) != 0) {
        cause = device + " is no serial line.";
        return VI_ERROR_RSRC_NFOUND;
    }
    cfmakeraw(&line);
    // cfmakeraw leaves stop bits and hardware flow control as the last user of the line set them,
    // so they are cleared here. CLOCAL then ignores the modem lines and CREAD turns the receiver
    // on.
    line.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CRTSCTS | PARENB);
    line.c_cflag |= CLOCAL | CREAD | CS8;
    cfsetispeed(&line, B9600);
    cfsetospeed(&line, B9600);
    if (tcsetattr(fd.Get(), TCSANOW, &line) != 0) return VI_ERROR_IO;
    // The flag false selects read and write, since recv and send work on sockets only.
    stream.reset(new VisaStream(fd.Release(), false));
    return VI_SUCCESS;
}

ViStatus VisaStream::OpenDevice(const std::string& device, std::unique_ptr<VisaStream>& stream, std::string& cause)
{
    Descriptor fd(open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        cause = OpenFailure(device);
        return VI_ERROR_RSRC_NFOUND;
    }
    termios line{};
    // Unlike in OpenSerial, a failure here is no error: the device is simply no terminal and needs
    // no settings. A terminal is made raw, as it would otherwise echo, translate and hold back
    // bytes until a line is complete.
    if (tcgetattr(fd.Get(), &line) == 0) {
        cfmakeraw(&line);
        if (tcsetattr(fd.Get(), TCSANOW, &line) != 0) return VI_ERROR_IO;
    }
    stream.reset(new VisaStream(fd.Release(), false));
    return VI_SUCCESS;
}

VisaStream::~VisaStream()
{
    close(fd_);
}

ViStatus VisaStream::Send(std::string_view data, Deadline deadline)
{
    // The kernel may take only part: of 10 bytes with 6 taken, the last 4 go round again. Empty
    // data succeeds without a system call, and after a failure some of the data may already be on
    // its way.
    while (!data.empty()) {
        // MSG_NOSIGNAL: an instrument that hangs up must fail the call, not end the station.
        const ssize_t sent =
            socket_ ? send(fd_, data.data(), data.size(), MSG_NOSIGNAL) : write(fd_, data.data(), data.size());
        if (sent > 0) {
            data.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const ViStatus waited = WaitReady(fd_, POLLOUT, deadline);
            if (waited < 0) return waited;
            continue;
        }
        return (errno == EPIPE || errno == ECONNRESET) ? VI_ERROR_CONN_LOST : VI_ERROR_IO;
    }
    return VI_SUCCESS;
}

ViStatus VisaStream::Receive(std::string& into, Deadline deadline)
{
    char chunk[kChunk];
    for (;;) {
        // The read comes before any wait, so bytes already there are delivered even when the
        // deadline has passed. One call takes at most one chunk; a caller that needs a whole
        // message calls again.
        const ssize_t got = socket_ ? recv(fd_, chunk, sizeof chunk, 0) : read(fd_, chunk, sizeof chunk);
        if (got > 0) {
            into.append(chunk, static_cast<std::size_t>(got));
            return VI_SUCCESS;
        }
        // End of stream is tested before errno, which a result of 0 does not set.
        if (got == 0) return VI_ERROR_CONN_LOST;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno == ECONNRESET ? VI_ERROR_CONN_LOST : VI_ERROR_IO;
        const ViStatus waited = WaitReady(fd_, POLLIN, deadline);
        if (waited < 0) return waited;
    }
}

ViStatus VisaStream::Discard(Deadline deadline)
{
    char chunk[kChunk];
    for (;;) {
        // An empty queue shows as EAGAIN, which is the successful end here, while for Receive it
        // is the reason to wait.
        const ssize_t got = socket_ ? recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT) : read(fd_, chunk, sizeof chunk);
        if (got == 0) return VI_ERROR_CONN_LOST;
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return VI_SUCCESS;
            return errno == ECONNRESET ? VI_ERROR_CONN_LOST : VI_ERROR_IO;
        }
        // Checked only after a chunk was dropped, so even a deadline in the past clears a short
        // leftover and succeeds; only a sender that keeps the queue filled runs into it.
        if (std::chrono::steady_clock::now() >= deadline) return VI_ERROR_TMO;
    }
}
