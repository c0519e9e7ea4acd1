// An open POSIX file descriptor that closes itself when it goes out of scope.
#pragma once

#include <unistd.h>

#include <utility>

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }
    // Closes now; true when everything written reached the file.
    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }
    // Hands the descriptor over to a new owner.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};
