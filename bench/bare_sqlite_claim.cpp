// The claim statement on libsqlite3 alone; see bare_sqlite_claim.h.
#include "bare_sqlite_claim.h"

#include "pool_statements.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Sleeps 20 us, doubling up to 1 ms, for at most about 10 s (the library's busy timeout).
int ShortBusyWait(void*, int tries)
{
    if (tries > 10000) return 0;
    // The shift stops at 6, which keeps it from overflowing at high counts: try 5 sleeps 640 us,
    // and try 6 would give 1280 us, so it is cut to 1000.
    std::this_thread::sleep_for(std::chrono::microseconds(std::min(20 << std::min(tries, 6), 1000)));
    return 1;
}

} // namespace

BareSqliteClaimer::BareSqliteClaimer(const std::string& file, const std::string& product, BareWaiting waiting)
{
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Owned before the result is checked, since a failed open usually still hands back a
    // connection that must be closed.
    db_.reset(db);
    if (opened != SQLITE_OK) return;
    sqlite3_busy_handler(db, ShortBusyWait, nullptr);
    if (sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        return;
    if (waiting == BareWaiting::kWriterLock) {
        lock_ = open((file + "-writers").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock_ < 0) return;
    }
    auto prepare = [&](const std::string& text, std::unique_ptr<sqlite3_stmt, Closer>& into) {
        sqlite3_stmt* statement = nullptr;
        const bool ok =
            sqlite3_prepare_v3(db, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) == SQLITE_OK;
        into.reset(statement);
        return ok;
    };
    std::unique_ptr<sqlite3_stmt, Closer> claim;
    if (!prepare("BEGIN IMMEDIATE", begin_) || !prepare("COMMIT", commit_) || !prepare("ROLLBACK", rollback_) ||
        !prepare(ClaimLowestFreeStatement(Dialect::kSqlite, product), claim) ||
        sqlite3_bind_text(claim.get(), 1, product.c_str(), -1, SQLITE_TRANSIENT) != SQLITE_OK)
        return;
    // Moved in last: every earlier return leaves claim_ null, so Ready() is true only once all
    // four statements are prepared and the product is bound.
    claim_ = std::move(claim);
}

BareSqliteClaimer::~BareSqliteClaimer()
{
    if (lock_ >= 0) close(lock_);
}

bool BareSqliteClaimer::Step(sqlite3_stmt* statement, int expected)
{
    const int result = sqlite3_step(statement);
    if (result == expected) return true;
    std::fprintf(stderr, "bare claim: %s\n", sqlite3_errmsg(db_.get()));
    return false;
}

bool BareSqliteClaimer::Claim()
{
    // Taken before BEGIN IMMEDIATE, so claimers sharing the lock file queue here and not in the
    // busy handler.
    if (lock_ >= 0 && flock(lock_, LOCK_EX) != 0) return false;
    bool ok = Step(begin_.get(), SQLITE_DONE);
    sqlite3_reset(begin_.get());
    if (ok) {
        // One row back, then the end of the statement.
        ok = Step(claim_.get(), SQLITE_ROW) && sqlite3_column_text(claim_.get(), 0) != nullptr &&
             Step(claim_.get(), SQLITE_DONE);
        // The reset ends the statement before COMMIT or ROLLBACK and keeps the bound product for
        // the next claim.
        sqlite3_reset(claim_.get());
        ok = ok && Step(commit_.get(), SQLITE_DONE);
        sqlite3_reset(commit_.get());
        // Autocommit is off only while a transaction is open; SQLite rolls back by itself on some
        // errors, and a ROLLBACK would then fail.
        if (!ok && !sqlite3_get_autocommit(db_.get())) {
            sqlite3_step(rollback_.get());
            sqlite3_reset(rollback_.get());
        }
    }
    if (lock_ >= 0) flock(lock_, LOCK_UN);
    return ok;
}
