// Reading a file whole, and telling a regular file from anything else in its place.
#pragma once

#include <string>

// Reads the whole file at path into content; false when it cannot be opened or read, or is
// not a regular file (a FIFO in its place is refused at once, never waited on).
bool ReadWholeFile(const std::string& path, std::string& content);

// True when path names a regular file (or a link to one).
bool IsRegularFile(const std::string& path);
