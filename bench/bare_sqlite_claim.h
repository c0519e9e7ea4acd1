// The pool's claim statement run straight on libsqlite3, with nothing of the station's
// library around it: the best an SQLite claimer can do, for the pool benchmark to compare
// the station's claims with.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

// How a claimer waits while another writes the file.
enum class BareWaiting {
    kBusyHandler, // tries again after short sleeps (20 us, growing to 1 ms)
    kWriterLock,  // waits in the kernel for the flock of "<file>-writers", the station library's queue
};

class BareSqliteClaimer {
public:
    // Connects to file as the station's library does (write-ahead log, every commit
    // synced) and prepares the claim of product's lowest free MEID.
    BareSqliteClaimer(const std::string& file, const std::string& product, BareWaiting waiting);
    BareSqliteClaimer(const BareSqliteClaimer&) = delete;
    BareSqliteClaimer& operator=(const BareSqliteClaimer&) = delete;
    ~BareSqliteClaimer();

    bool Ready() const { return claim_ != nullptr; }
    // BEGIN IMMEDIATE, the claim, COMMIT: true when it marked a row taken and committed.
    bool Claim();

private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close(db); }
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    bool Step(sqlite3_stmt* statement, int expected);

    std::unique_ptr<sqlite3, Closer> db_;
    std::unique_ptr<sqlite3_stmt, Closer> begin_;
    std::unique_ptr<sqlite3_stmt, Closer> claim_;
    std::unique_ptr<sqlite3_stmt, Closer> commit_;
    std::unique_ptr<sqlite3_stmt, Closer> rollback_;
    int lock_ = -1; // the writers' lock file, with kWriterLock
};
