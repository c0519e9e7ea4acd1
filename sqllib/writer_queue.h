// The writers of one SQLite file taking turns. SQLite lets one connection write at a time
// and its driver makes the others wait by sleeping 10 ms at every try, however soon the
// file is free again: stations started together queue on the file far below the rate at
// which it commits. So the library's connections to one file first take their turn at a
// lock of their own beside it, "<file>-writers" (an flock lock, tried at first every 20 us
// and then at most every millisecond, so a turn given back is taken within one; no order
// among the waiters), for each statement that may write and for each whole write
// transaction. The driver's wait remains for programs that do not queue.
#pragma once

#include <chrono>
#include <string>

class WriterQueue {
public:
    // The queue of the SQLite file at databasePath; when its lock file can be neither made
    // nor opened (a folder the user may not write), nobody queues.
    explicit WriterQueue(const std::string& databasePath, std::chrono::milliseconds longestWait = kLongestWait);
    WriterQueue(const WriterQueue&) = delete;
    WriterQueue& operator=(const WriterQueue&) = delete;
    ~WriterQueue();

    // Waits for the turn, at most longestWait (then the driver's own wait decides); a
    // connection holding it already keeps it until as many Leave.
    void Enter();
    void Leave();

    // As long as the SQLite connections' busy timeout (Timeout=10000).
    static constexpr std::chrono::milliseconds kLongestWait{10000};

private:
    int fd_ = -1;
    int depth_ = 0;
    bool held_ = false;
    std::chrono::milliseconds longestWait_;
};

// The turn of a statement or transaction, held while the holder lives; none without a
// queue or for a statement that cannot write.
class WriterTurn {
public:
    WriterTurn(WriterQueue* queue, bool writes) : queue_(writes ? queue : nullptr)
    {
        if (queue_ != nullptr) queue_->Enter();
    }
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;
    ~WriterTurn()
    {
        if (queue_ != nullptr) queue_->Leave();
    }

private:
    WriterQueue* queue_;
};

// Whether a statement's text may change the database: every statement but a SELECT.
bool Writes(const std::string& text);
