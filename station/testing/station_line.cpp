// A line of station programs on one MEID pool; see station_line.h.
#include "station_line.h"

#include "connected_dialect.h"
#include "meid_text.h"
#include "sql_quoting.h"
#include "sql_tables.h"
#include "sqllib.h"
#include "station_audit.h"

#include <linux/input.h>

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A cycle powers the handset first: without a supply message by then the start keys came
// while the last cycle was still ending, and the operator leaves the menu and starts again.
constexpr auto kStartSeen = 5s;
// This counts the first press as well. With kStartSeen the keys go down at about 0, 5 and 10 s,
// and a station that never answers is given up at about 15 s, well before kCycleLimit.
constexpr int kPresses = 3;
constexpr auto kCycleLimit = 30s;
// The counters may change before the result file is there; this is how long the file may lag
// behind them.
constexpr auto kRecordLimit = 5s;

// Text without a leading number makes stoi throw and reads as 0, so a folder that has counted
// nothing yet starts at 0. A file caught empty during a poll only lowers the sum, and the cycle is
// taken as not counted yet.
int CounterFile(const fs::path& file)
{
    try {
        return std::stoi(ReadTextFile(file.string()));
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

// The text must be one that Meid::FromText accepts, as there is no error return for others. The
// given characters keep their letter case, which keeps lower-case pool rows distinct from their
// upper-case twins.
std::string Meid15(const std::string& meid)
{
    return meid + Meid::FromText(meid).value().CheckDigit();
}

// Everything the program reads at start-up has to be on disk before Launch, because it runs as a
// process of its own and sees nothing of the bench's objects.
LineStation::LineStation(const std::string& product, const LineDatabase& database, int number)
    : bench_("66309D", product), number_(number)
{
    StationFolder& folder = bench_.Station();
    folder.Set("ConnectServer", "1");
    folder.Set("AutoAllocateMEID", "1");
    folder.Set("SNType", "ASCII"); // the serial numbers below are digits of base 36
    folder.SetCommon("LabelPrinter", "file:" + (bench_.ProgramDir() / "label.out").string());
    folder.SetProductLine("ServerName", database.server);
    folder.SetProductLine("UserID", database.user);
    folder.SetProductLine("Password", database.password);
    // RunOperator would write this file, but the line never calls it, so the settings above reach
    // the program only through this call.
    folder.WriteSystemFile();
    WriteTextFile(bench_.ProgramDir() / "config" / product / ("label_" + product + ".txt"), "<MEIDC>|<SN>\r\n");
    // The log lies beside the station folder, not in it, and the process opens it for appending,
    // so it holds the output of every launch of this station.
    log_ = bench_.ProgramDir().parent_path() / "station.log";
}

std::string LineStation::WhatWentWrong(const std::string& what) const
{
    return what + "; the station's output:\n" + ReadTextFile(log_.string());
}

// May be called again after Kill or Stop: the folder with its counters and result files stays, and
// so does taken_. End the earlier program first, because the new process is started before the old
// StationProcess object is destroyed.
std::string LineStation::Launch(const std::vector<std::string>& environment)
{
    if (!scanner_.Usable()) return "no keyboard FIFO for the station";
    if (program_.empty()) program_ = InstallProgram(bench_, {MEID_PROGRAM, SQL_LIBRARY, TEXTSUB_LIBRARY});
    // Must come before the process starts; afterwards the new station would read the old keys, or
    // this read would take keys meant for it.
    scanner_.Drain();
    // WaitReady looks for the identification query among these commands. One left from an earlier
    // launch would make the station seem ready at once.
    bench_.Supply().ClearCommands();
    process_ = std::make_unique<StationProcess>(program_, scanner_.Path(), log_, environment);
    phase_ = Phase::kIdle;
    return process_->Started() ? "" : "the station program did not start";
}

std::string LineStation::WaitReady()
{
    if (!process_) return "the station program was not started";
    // The wait also ends when the program dies, so a crash at start-up is reported at once instead
    // of after 20 s. The check below then tells the two endings apart.
    if (!WaitFor([&] { return Identified(bench_) || !process_->Running(); }, 20s))
        return WhatWentWrong("the station did not reach its supply within 20 s");
    if (!process_->Running()) return WhatWentWrong("the station program stopped while it started");
    std::this_thread::sleep_for(300ms); // past the last wait of start-up
    return {};
}

std::string LineStation::Start(const std::vector<std::string>& environment)
{
    const std::string why = Launch(environment);
    return why.empty() ? WaitReady() : why;
}

// The StationProcess object is kept, so a cycle polled after this answers that the program is not
// running.
void LineStation::Kill()
{
    if (process_) process_->Kill();
}

void LineStation::Stop()
{
    // A program that ignores SIGTERM for 20 s is killed by StationProcess::Stop, so it is gone
    // when this returns either way.
    if (process_) process_->Stop(SIGTERM, std::chrono::seconds(20));
}

// Only prepares the handset and sets the time; the keys are pressed by the first PollCycle call
// after the pause. That lets one loop drive many stations without blocking on any of them.
void LineStation::BeginCycle(int cycle, std::chrono::milliseconds pause)
{
    handset_sim::HandsetSimulator& handset = bench_.Handset();
    handset.EraseItem(1943);
    handset.SetProcessCtrl({1, 1, 0, 0, 0, 0, 0, 0});
    // A serial number of the line's own for each station and cycle: one byte a digit of
    // base 36, as the station shows it, the station's number and then the cycle's.
    handset_sim::SerialBytes serial{1, 2, 10, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Station 12 in cycle 40 gets 12 here, and the loop below writes 4 to serial[15] and 1 to
    // serial[14], as 40 = 1 * 36 + 4. Four digits keep cycles apart up to 36^4 = 1679616.
    serial[11] = static_cast<std::uint8_t>(number_ % 36);
    for (int digit = 15, rest = cycle; digit >= 12; --digit, rest /= 36)
        serial[digit] = static_cast<std::uint8_t>(rest % 36);
    handset.SetSerialNumber(serial);
    phase_ = Phase::kPressing;
    pressAt_ = Clock::now() + pause;
}

// Never blocks: each call takes at most one step from phase to phase. On success why is left as it
// was, so the caller passes it empty and tells failure by its text. On failure ended is untouched
// and the phase stays, so call BeginCycle before polling again.
bool LineStation::PollCycle(LineCycle& ended, std::string& why)
{
    const auto now = Clock::now();
    // Checked in every phase, so a program that dies after counting but before its end is seen
    // here still fails the cycle.
    if (!process_ || !process_->Running()) {
        why = WhatWentWrong("the station program is not running");
        return true;
    }
    const fs::path dir = bench_.ProgramDir();
    switch (phase_) {
    case Phase::kIdle: why = "no cycle was begun"; return true;
    case Phase::kPressing:
        if (now < pressAt_) return false;
        // These three baselines must be taken before the keys go out. Taken later, they could
        // already include the station's reaction, and the start would look unseen or the cycle
        // uncounted.
        sentBefore_ = bench_.Supply().Commands().size();
        passedBefore_ = CounterFile(dir / "TotalPass.txt");
        countedBefore_ = passedBefore_ + CounterFile(dir / "TotalFail.txt");
        scanner_.ChooseSecondMenuEntry();
        presses_ = 1;
        // Both times start equal, but a repeated press moves only pressAt_. The duration and the
        // 30 s limit therefore run from the first press.
        began_ = pressAt_ = now;
        phase_ = Phase::kPressed;
        return false;
    case Phase::kPressed: {
        const int passed = CounterFile(dir / "TotalPass.txt");
        const int counted = passed + CounterFile(dir / "TotalFail.txt");
        // Repeated start keys may have set off a second cycle. With 7 counted before and 9 now,
        // the message says that one start counted 2 cycles.
        if (counted > countedBefore_ + 1) {
            why = WhatWentWrong("one start counted " + std::to_string(counted - countedBefore_) + " cycles");
            return true;
        }
        if (counted == countedBefore_ + 1) {
            current_ = LineCycle{};
            // The total shows that the cycle ended, the pass counter how. From 4 passed and 1
            // failed, 5 and 1 is a pass, while 4 and 2 is a failure.
            current_.passed = passed > passedBefore_;
            current_.seconds = std::chrono::duration<double>(now - began_).count();
            // A failed cycle may leave the handset with an MEID or without one, so meid stays
            // empty when there is none.
            if (const auto held = bench_.Handset().Meid()) current_.meid = Meid15(*held);
            countedAt_ = now;
            phase_ = Phase::kCounted;
            return false;
        }
        // Tested ahead of the repeated press, so pressing again cannot extend the limit.
        if (now - began_ > kCycleLimit) {
            why = WhatWentWrong("the cycle was not counted within 30 s");
            return true;
        }
        // One supply message since the first press is enough to show that the cycle began, and no
        // key is pressed from then on. sentBefore_ is not renewed on a repeat, so a late reaction
        // to an earlier press counts too.
        if (bench_.Supply().Commands().size() == sentBefore_ && now - pressAt_ > kStartSeen) {
            if (presses_ == kPresses) {
                why = WhatWentWrong("the start keys were pressed three times and no cycle began");
                return true;
            }
            scanner_.Press(KEY_ESC);
            scanner_.ChooseSecondMenuEntry();
            ++presses_;
            pressAt_ = now;
        }
        return false;
    }
    case Phase::kCounted:
        // A passed cycle has left its result file under the MEID the handset holds.
        if (current_.passed && current_.meid && !fs::exists(dir / "Result" / (*current_.meid + ".txt"))) {
            // The phase stays kCounted, so later polls look for the file again until the limit is
            // over.
            if (now - countedAt_ <= kRecordLimit) return false;
            why = WhatWentWrong("no result file " + *current_.meid + ".txt after the passed cycle");
            return true;
        }
        // Failed cycles that left an MEID in the handset are noted as well. A cycle that ends for
        // want of its result file is not.
        if (current_.meid) taken_.push_back(*current_.meid);
        ended = current_;
        phase_ = Phase::kIdle;
        return true;
    }
    // Each phase returns inside the switch; this only closes the function for the compiler.
    return true;
}

// The 10 ms between polls is also the grain of the measured seconds. The loop needs no limit of
// its own, because PollCycle gives up by itself.
std::string LineStation::RunCycle(int cycle, LineCycle& ended)
{
    BeginCycle(cycle, 0ms);
    std::string why;
    while (!PollCycle(ended, why)) std::this_thread::sleep_for(10ms);
    return why;
}

// Uses the library's one current connection, so the caller must not rely on a connection of its
// own across this call.
std::string MakeLinePool(const LineDatabase& database, const std::string& product, std::size_t size, bool lowerCaseTwin,
                         const std::string& prefix)
{
    if (SQLConnect(database.server.c_str(), "REVEZA", database.user.c_str(), database.password.c_str()) != SQLLIB_OK)
        return "cannot connect to " + database.server;
    std::string lower = prefix;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    char start[16] = {};
    // With the default prefix the first MEID is A0000000100000, fourteen characters without check
    // digit, which fits the buffer with its end.
    std::snprintf(start, sizeof start, "%.8s100000", prefix.c_str());
    char end[16] = {};
    // The last MEID is included, hence the - 1: size 300 ends at 1 followed by 0012B (299), and
    // with the twin at 1 followed by 00095 (149). size must be at least 1, or 2 with the twin, and
    // at most 1048576, or five hex digits no longer hold the count.
    std::snprintf(end, sizeof end, "%.8s1%05zX", prefix.c_str(), (lowerCaseTwin ? size / 2 : size) - 1);
    std::string why;
    if (SQL_CreateTable(product.c_str()) != SQLLIB_OK) why = "cannot create the tables of " + product;
    else if (SQLAllocateMEID(start, end, product.c_str(), "WO1") != SQLLIB_OK) why = "cannot fill the pool";
    // Runs over all of size, not half, so the second half exists only in these rows. The first
    // error ends the loop through why.
    for (std::size_t i = 0; lowerCaseTwin && i < size && why.empty(); ++i) {
        char meid[16] = {};
        // The letter in the prefix is what sets a twin apart: a0000000100000 beside
        // A0000000100000. A prefix of digits alone would give no lower-case twin.
        std::snprintf(meid, sizeof meid, "%.8s1%05zX", lower.c_str(), i);
        const std::string row = "INSERT INTO " + QuotedTable(ConnectedDialect(), SqlTable::kPool, product) +
                                " (M_Project, M_MEID, M_MEIDStat) VALUES (" + TextLiteral(product) + ", " +
                                TextLiteral(Meid15(meid)) + ", " + std::to_string(kPoolFree) + ")";
        if (SQL_RunSQLInstance(row.c_str()) != SQLLIB_OK) why = "cannot add the lower-case row " + Meid15(meid);
    }
    // Reached after errors too, so once connected the function always disconnects.
    SQLDisConnect();
    return why;
}

// The gtest macros here return from this function only, not from the test. The caller must
// therefore check for failure or skip before it uses login.
void PrepareOwnServerPool(OwnPostgresql& server, StationDatabase& database, LineDatabase& login,
                          const std::string& product, std::size_t size)
{
    if (!server.Running()) {
        // With this variable set, a missing server fails the test, so a run that is meant to cover
        // it cannot pass by skipping.
        if (std::getenv("MEID_TEST_REQUIRE_POSTGRESQL") != nullptr) FAIL() << server.Error();
        GTEST_SKIP() << server.Error();
    }
    ASSERT_EQ(SetUpPostgresqlDatabase(server.Address(), server.User(), server.Password(), database), "");
    login = {database.server, database.user, database.password};
    ASSERT_EQ(MakeLinePool(login, product, size), "");
}

// recorded is a multiset so that an MEID recorded twice stays visible as two entries. The pool is
// keyed by the exact text, so rows that differ in letter case stay apart.
std::string ReadLineRecords(const LineDatabase& database, const std::string& product, LineRecords& records)
{
    records = {};
    if (SQLConnect(database.server.c_str(), "REVEZA", database.user.c_str(), database.password.c_str()) != SQLLIB_OK)
        return "cannot connect to " + database.server;
    std::string why;
    // Starts at 1 only to let the first call happen, which then sets n to the number of rows.
    // Three rows give calls for 1, 2 and 3; an empty table gives n = 0, so nothing is inserted and
    // the loop ends.
    int n = 1;
    for (int i = 1; i <= n && why.empty(); ++i) {
        ProjectRecord row{};
        if (SQL_GetProjectFromSQL(product.c_str(), "ORDER BY M_IMEIMEID", &row, i, &n) != SQLLIB_OK)
            why = "the production records cannot be read";
        else if (n > 0) records.recorded.insert(Meid15(row.M_IMEIMEID));
    }
    // Must be reset: n still holds the count of production records, and a 0 there would skip the
    // pool altogether.
    n = 1;
    for (int i = 1; i <= n && why.empty(); ++i) {
        MEIDBlockRecord row{};
        if (SQL_GetMEIDBlockFromSQL(product.c_str(), "ORDER BY M_MEID", &row, i, &n) != SQLLIB_OK)
            why = "the pool cannot be read";
        else if (n > 0) records.pool[Meid15(row.M_MEID)] = row.MEIDStat;
    }
    SQLDisConnect();
    return why;
}

// Collects every problem instead of stopping at the first. The counters, files and Taken cover a
// station's whole life, so cycles must be all that its folder ever ran, not just those of the last
// launch.
std::vector<std::string> LineProblems(std::vector<std::unique_ptr<LineStation>>& line, const LineRecords& records,
                                      int cycles, std::size_t poolSize)
{
    std::vector<std::string> problems;
    const auto problem = [&](std::string text) { problems.push_back(std::move(text)); };
    const std::size_t produced = line.size() * static_cast<std::size_t>(cycles);

    std::map<std::string, int> inHandsets; // MEID → handsets that took it
    for (auto& station : line)
        for (const std::string& meid : station->Taken()) ++inHandsets[meid];
    if (records.recorded.size() != produced)
        problem(std::to_string(records.recorded.size()) + " production records for " + std::to_string(produced) +
                " cycles");
    // The copy into a set visits each MEID once; iterating the multiset would report a double
    // record twice.
    for (const std::string& meid : std::set<std::string>(records.recorded.begin(), records.recorded.end())) {
        if (records.recorded.count(meid) != 1) problem(meid + " in more than one production record");
        if (!inHandsets.contains(meid)) problem(meid + " recorded, in no handset");
    }
    // The same comparison from the other side: the loop above cannot see an MEID that a handset
    // holds and no record names.
    for (const auto& [meid, handsets] : inHandsets) {
        if (handsets != 1) problem(meid + " in " + std::to_string(handsets) + " handsets");
        if (!records.recorded.contains(meid)) problem(meid + " in a handset, not recorded");
    }
    // Produced in the pool exactly the recorded MEIDs, in each of their rows; the rest still
    // free, or in use already when the pool holds them twice.
    std::map<std::string, std::vector<int>> meids; // upper case → the statuses of its rows
    for (const auto& [meid, status] : records.pool) {
        // Brings the twins A0000000100000 and a0000000100000 under one key with two statuses, so
        // the size check below counts them as one MEID.
        meids[UpperMeid(meid)].push_back(status);
    }
    if (meids.size() != poolSize)
        problem(std::to_string(meids.size()) + " MEIDs in the pool, not " + std::to_string(poolSize));
    for (const auto& [meid, statuses] : meids) {
        // The keys are upper case here, so the match relies on the records holding upper-case
        // MEIDs.
        const bool recorded = records.recorded.contains(meid);
        // A recorded MEID needs kPoolProduced in every row, so 2 and 0 reports the 0. For one not
        // recorded, 0 and 9 is accepted, a 9 in its only row is reported, and so is any 2.
        for (int status : statuses)
            if (recorded ? status != kPoolProduced
                         : status != kPoolFree && (statuses.size() == 1 || status != kPoolInUse))
                problem(meid + " has the pool status " + std::to_string(status) + " in one of its " +
                        std::to_string(statuses.size()) + " rows, " + (recorded ? "recorded" : "not recorded"));
    }
    for (std::size_t s = 0; s < line.size(); ++s) {
        const std::string station = "station " + std::to_string(s) + ": ";
        StationBench& bench = line[s]->Bench();
        const fs::path dir = bench.ProgramDir();
        const StationAudit audit = AuditStation(dir.string(), bench.StoreDir().string());
        const std::string seen = " (" + Describe(audit) + ")";
        if (!audit.brokenFiles.empty()) problem(station + "broken result files" + seen);
        // A missing counter file reads as 0. That is accepted for the failures, but for the passes
        // it is reported as soon as cycles is above 0.
        if (audit.passCounter.value_or(0) != cycles || audit.failCounter.value_or(0) != 0)
            problem(station + "counters other than " + std::to_string(cycles) + " PASS, 0 FAIL" + seen);
        if (audit.passRecords != cycles || audit.failRecords != 0)
            problem(station + "result records other than " + std::to_string(cycles) + " PASS, 0 FAIL" + seen);
        if (audit.passCycleLines != cycles || audit.failCycleLines != 0)
            problem(station + "cycle records other than " + std::to_string(cycles) + " PASS, 0 FAIL" + seen);
        // One passed result file for each MEID its handsets took, and no other; print.txt
        // is the label last printed.
        std::set<std::string> files;
        // With an error code a missing Result folder yields an empty listing instead of an
        // exception, and the comparison of files with taken reports it.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir / "Result", ec)) {
            if (entry.path().filename() == "print.txt" || entry.path().extension() == ".jsonl") continue;
            files.insert(entry.path().stem().string());
            if (ReadTextFile(entry.path().string()).find("Result             =PASS") == std::string::npos)
                problem(station + entry.path().filename().string() + " holds no passed record");
        }
        // The set hides an MEID taken twice by the same station, but inHandsets above has already
        // counted it as two handsets.
        const std::set<std::string> taken(line[s]->Taken().begin(), line[s]->Taken().end());
        if (files != taken) problem(station + "result files other than the MEIDs its handsets took");
    }
    return problems;
}
