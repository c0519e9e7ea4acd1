// The handset's diagnostic serial port: a character device opened raw at 115200 8N1
// through POSIX termios (a USB serial adapter or a pseudo-terminal alike). Every wait is
// bounded by a deadline and is cut into slices of about 20 ms; after each slice that
// ended without the port being ready, the caller's callback runs (the link runs the
// station's idle hook there) and may end the wait.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace diag {

using Clock = std::chrono::steady_clock;
// Runs after a slice of a wait that ended empty; false ends the wait.
using SliceCallback = std::function<bool()>;

inline constexpr std::chrono::milliseconds kWaitSlice{20};

enum class PortStatus {
    kOk,
    kTimeout, // nothing (more) arrived, or the port did not take the bytes, in time (or
              // the callback ended the wait)
    kGone,    // the device hung up or failed: nothing more will come
};

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for this program alone and sets it raw, 115200 baud, 8N1, no flow
    // control. False when the path is not a terminal that can be set so; the port stays
    // closed.
    bool Open(const std::string& path);
    void Close();

    // Discards what the device has received and not yet been read.
    void DiscardInput();

    // Writes all the bytes before the deadline.
    PortStatus Write(std::span<const std::uint8_t> bytes, Clock::time_point deadline, const SliceCallback& between);

    // Waits until some bytes arrive or the deadline passes; 'got' is how many were read
    // into the buffer.
    PortStatus Read(std::span<std::uint8_t> buffer, std::size_t& got, Clock::time_point deadline,
                    const SliceCallback& between);

private:
    int fd_ = -1;
};

} // namespace diag
