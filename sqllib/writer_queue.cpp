// The writers' turns at an SQLite file; see writer_queue.h.
#include "writer_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <strings.h>
#include <thread>

WriterQueue::WriterQueue(const std::string& databasePath, std::chrono::milliseconds longestWait)
    : longestWait_(longestWait)
{
    const std::string path = databasePath + "-writers";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Another user's lock file serves as well read-only: flock asks for no write access.
    if (fd_ < 0) fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

WriterQueue::~WriterQueue()
{
    if (fd_ >= 0) close(fd_);
}

void WriterQueue::Enter()
{
    if (fd_ < 0 || depth_++ > 0) return;
    // The turn is waited for at most as long as the driver waits for the file itself: a
    // writer that never gives it back (a stopped or hung program) leaves the others to the
    // driver's wait and its error, never hung. The tries start at 20 us and grow to 1 ms, so
    // a turn given back is taken within a millisecond.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + longestWait_;
    auto pause = std::chrono::microseconds(20);
    while (true) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break; // a lock that cannot be taken at all
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
    held_ = false;
}

void WriterQueue::Leave()
{
    if (fd_ < 0 || depth_ == 0 || --depth_ > 0) return;
    if (held_) flock(fd_, LOCK_UN);
    held_ = false;
}

bool Writes(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return text.size() - at < 6 || strncasecmp(text.c_str() + at, "SELECT", 6) != 0 ||
           (text.size() - at > 6 && std::isalnum(static_cast<unsigned char>(text[at + 6])));
}
