// The writers' turns at an SQLite file; see writer_queue.h.
#include "writer_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <strings.h>

WriterQueue::WriterQueue(const std::string& databasePath)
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
    // A lock that cannot be taken leaves the writer to the driver's wait.
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void WriterQueue::Leave()
{
    if (fd_ < 0 || depth_ == 0 || --depth_ > 0) return;
    flock(fd_, LOCK_UN);
}

bool Writes(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return text.size() - at < 6 || strncasecmp(text.c_str() + at, "SELECT", 6) != 0 ||
           (text.size() - at > 6 && std::isalnum(static_cast<unsigned char>(text[at + 6])));
}
