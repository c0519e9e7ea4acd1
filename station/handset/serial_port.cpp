// Raw termios serial port with deadline-bounded, sliced waits. A wake-up with bytes to
// read (or room to write) goes on at once; only a slice that ended empty runs the callback.
#include "serial_port.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace diag {

namespace {

// Milliseconds to wait in the next slice: up to one slice, never past the deadline.
int SliceMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, kWaitSlice.count()));
}

} // namespace

SerialPort::~SerialPort()
{
    Close();
}

SerialPort::SerialPort(SerialPort&& other) noexcept : fd_(std::exchange(other.fd_, -1))
{
}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool SerialPort::Open(const std::string& path)
{
    Close();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, B115200) != 0 || ::cfsetospeed(&tio, B115200) != 0 || ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return false;
    }
    // Exclusive while open, so that no other program (a modem manager probing new serial
    // ports, say) writes into the exchange.
    ::ioctl(fd, TIOCEXCL);
    fd_ = fd;
    DiscardInput();
    return true;
}

void SerialPort::Close()
{
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

void SerialPort::DiscardInput()
{
    if (fd_ < 0) return;
    ::tcflush(fd_, TCIFLUSH);
    std::uint8_t sink[256];
    while (::read(fd_, sink, sizeof sink) > 0) {
    }
}

PortStatus SerialPort::Write(std::span<const std::uint8_t> bytes, Clock::time_point deadline,
                             const SliceCallback& between)
{
    if (fd_ < 0) return PortStatus::kGone;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return PortStatus::kGone;
        if (Clock::now() >= deadline) return PortStatus::kTimeout;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, SliceMs(deadline)) > 0) {
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return PortStatus::kGone;
            if (p.revents & POLLOUT) continue; // room now: write on at once
        }
        if (between && !between()) return PortStatus::kTimeout;
    }
    return PortStatus::kOk;
}

PortStatus SerialPort::Read(std::span<std::uint8_t> buffer, std::size_t& got, Clock::time_point deadline,
                            const SliceCallback& between)
{
    got = 0;
    if (fd_ < 0) return PortStatus::kGone;
    bool hung_up = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return PortStatus::kOk;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return PortStatus::kGone;
        if (n == 0 && hung_up) return PortStatus::kGone; // end of file after a hang-up
        if (Clock::now() >= deadline) return PortStatus::kTimeout;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, SliceMs(deadline)) > 0) {
            if (p.revents & (POLLERR | POLLNVAL)) return PortStatus::kGone;
            hung_up = (p.revents & POLLHUP) != 0;
            if (p.revents & POLLIN) continue; // the bytes are there: read them at once
        }
        if (between && !between()) return PortStatus::kTimeout;
    }
}

} // namespace diag
