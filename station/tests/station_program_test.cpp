// The station program MEID as a line engineer runs it: its options answer without a
// display, a wrong option or no display says so and fails, a refused start-up exits 1
// once its box is closed, and SIGTERM in the middle of a cycle lets the cycle finish, its
// record written, and ends the program with 0.
#include "station_line.h"

#include "station_audit.h"
#include "station_database.h"

#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// What one run of the program left behind, as RunProgram fills it. A run that outlasts the time
// limit or dies of a signal keeps status -1, while a failed execve shows as 127, the code the
// child passes to _exit.
struct Ran {
    int status = -1; // exit status; -1 when it did not exit
    std::string out;
    std::string err;
};

// Reads from the descriptor's current offset, so a file just written has to be rewound first. A
// read error ends the loop as the end of the file does, and the text read so far is returned.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// Runs the installed program with args and an environment without any display.
Ran RunProgram(const fs::path& program, const std::vector<std::string>& args)
{
    // The child must find no display even when the tests run on a desktop. The QT_QPA_ prefix goes
    // too, because a variable such as QT_QPA_PLATFORM=offscreen would give Qt a platform that
    // needs no display.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (!entry.starts_with("QT_QPA_") && !entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY="))
            env.push_back(entry);
    }
    std::vector<char*> envp;
    // These pointers lead into the strings of env, so env must neither change nor go away before
    // the execve. Everything is built before the fork, which leaves the child only system calls to
    // make.
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvText{program.string()};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Files rather than pipes, so that a long output never blocks the child.
    char outName[] = "/tmp/meid-out-XXXXXX";
    char errName[] = "/tmp/meid-err-XXXXXX";
    // mkstemp writes the name it chose over the X's of the array, and the unlink at the end relies
    // on that.
    const int out = ::mkstemp(outName);
    const int err = ::mkstemp(errName);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    Ran ran;
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child still runs, so the condition holds only once
    // the child has been reaped into status. After 60 s the child is killed, and the blocking
    // waitpid then keeps it from staying a zombie.
    const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 60s);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        ran.status = WEXITSTATUS(status);
    }
    ::lseek(out, 0, SEEK_SET);
    ::lseek(err, 0, SEEK_SET);
    // Child and parent share one file offset through the inherited descriptor, so it stands behind
    // the child's last write. Without the rewinding above, both reads would return nothing.
    ran.out = ReadAll(out);
    ran.err = ReadAll(err);
    ::close(out);
    ::close(err);
    ::unlink(outName);
    ::unlink(errName);
    return ran;
}

class StationProgram : public testing::Test {
protected:
    void SetUp() override
    {
        bench_.Station().WriteSystemFile();
        program_ = InstallProgram(bench_, {MEID_PROGRAM, SQL_LIBRARY, TEXTSUB_LIBRARY});
    }
    StationBench bench_;
    fs::path program_;
};

TEST_F(StationProgram, OptionsAnswerWithoutADisplay)
{
    const struct {
        std::vector<std::string> args;
        int status;
        // An empty text matches any output, so the cases that leave it empty check only the status
        // and the error text.
        std::string out; // begins with
        const char* err; // is
    } cases[] = {
        {{"--help"}, 0, "usage: MEID [--check | --new-product NAME --from PRODUCT | --help | --version]\n", ""},
        {{"--version"}, 0, "MEID 1.03 (CDMA MEID write tool V1.03 20100302)\n", ""},
        {{"--foo"}, 2, "", "MEID: unknown option --foo (MEID --help)\n"},
        {{},
         1,
         "",
         "MEID: no display: the station window needs a desktop session (DISPLAY or WAYLAND_DISPLAY set); MEID --check "
         "needs none\n"},
        {{"--check"}, 0, bench_.ProgramDir().string() + ": no problem found\n", ""},
    };
    for (const auto& c : cases) {
        const Ran ran = RunProgram(program_, c.args);
        const std::string args = testing::PrintToString(c.args);
        EXPECT_EQ(ran.status, c.status) << args << ran.err;
        EXPECT_TRUE(ran.out.starts_with(c.out)) << args << ran.out;
        EXPECT_EQ(ran.err, c.err) << args;
    }
    // A check that finds a problem fails, naming it.
    bench_.Station().Remove("Language");
    // SetUp wrote the file while the key was still there, and the program reads it from disk in
    // its own process.
    bench_.Station().WriteSystemFile();
    const Ran broken = RunProgram(program_, {"--check"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.out.find("Language is missing from section [DEMO] of " + bench_.Station().SystemFile()),
              std::string::npos)
        << broken.out;
}

TEST_F(StationProgram, RefusedStartUpExitsOneOnceItsBoxIsClosed)
{
    bench_.Station().Remove("AutoBackupData");
    bench_.Station().WriteSystemFile();
    Scanner keys;
    ASSERT_TRUE(keys.Usable());
    const fs::path log = bench_.ProgramDir().parent_path() / "station.log";
    StationProcess station(program_, keys.Path(), log);
    ASSERT_TRUE(station.Started());
    int status = -1;
    // A key pressed before the box is up may be lost, so Escape is sent again on each try, for
    // about 20 s in all (40 tries of 500 ms). If the station never ends, status stays -1, which
    // WIFEXITED rejects because its low seven bits are not zero.
    for (int tries = 0; tries < 40 && status == -1; ++tries) {
        keys.Press(KEY_ESC);
        status = station.Wait(500ms);
    }
    ASSERT_TRUE(WIFEXITED(status)) << ReadTextFile(log.string());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // MessagePopup logs title and text before it shows the box. The line break of the
    // ReadSystemIniFailBecause text is expected as " | " in the log, which keeps the box on one
    // line.
    EXPECT_NE(ReadTextFile(log.string())
                  .find("box: Note: Read system.ini fail | AutoBackupData is missing from "
                        "section [DEMO] of " +
                        bench_.Station().SystemFile()),
              std::string::npos)
        << ReadTextFile(log.string());
}

TEST_F(StationProgram, SigintOfAnIdleStationEndsItAsQuitDoes)
{
    Scanner keys;
    ASSERT_TRUE(keys.Usable());
    const fs::path log = bench_.ProgramDir().parent_path() / "station.log";
    StationProcess station(program_, keys.Path(), log);
    ASSERT_TRUE(station.Started());
    // The signal has to meet an idle station; sent any earlier, it could land in the start-up
    // instead.
    ASSERT_TRUE(WaitFor([&] { return ReadTextFile(log.string()).find(" ready: ") != std::string::npos; }, 30s))
        << ReadTextFile(log.string());
    const int status = station.Stop(SIGINT, 30s);
    ASSERT_TRUE(WIFEXITED(status)) << ReadTextFile(log.string());
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(ReadTextFile(log.string()).find(" stop: the station ends\n"), std::string::npos);
}

TEST(StationStop, SigtermDuringACycleLetsItFinishAndExitsZero)
{
    StationDatabase database;
    {
        // The lock covers the preparation of the database only and is released at the end of this
        // block, before the station starts.
        const SetUpLock lock;
        PrepareStationDatabase(Backend::kSqlite, database);
    }
    // A fatal failure inside a called function returns from that function only, so the test has to
    // stop itself here.
    ASSERT_FALSE(HasFatalFailure());
    const LineDatabase login{database.server, database.user, database.password};
    // The process number, as in "T4242", keeps the product's rows apart from those of another test
    // process running at the same time.
    const std::string product = "T" + std::to_string(::getpid());
    ASSERT_EQ(MakeLinePool(login, product, 2), "");
    LineStation station(product, login, 0);
    ASSERT_EQ(station.Start({}), "");

    // The supply may already have been sent commands during start-up, so the cycle counts as begun
    // only when the number grows beyond this one.
    const std::size_t before = station.Bench().Supply().Commands().size();
    station.BeginCycle(0, 0ms);
    LineCycle ended;
    std::string why;
    ASSERT_TRUE(WaitFor(
        [&] {
            station.PollCycle(ended, why);
            return station.Bench().Supply().Commands().size() > before;
        },
        20s))
        << "the cycle did not begin: " << why << ReadTextFile(station.Log().string());
    // Sent as soon as the supply has seen a new command, so the signal arrives with the cycle
    // under way.
    const int status = station.Process()->Stop(SIGTERM, 30s);
    const std::string output = ReadTextFile(station.Log().string());
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;

    // The simulated handset belongs to the bench in this process, so it can still be asked for its
    // MEID after the station has ended.
    const auto held = station.Bench().Handset().Meid();
    ASSERT_TRUE(held) << "the cycle did not finish: " << output;
    const std::optional<std::string> meid = Meid15(*held);
    const std::string record = ReadTextFile((station.Bench().ProgramDir() / "Result" / (*meid + ".txt")).string());
    EXPECT_NE(record.find("Result             =PASS"), std::string::npos) << record;
    const StationAudit audit = AuditStation(station.Bench().ProgramDir().string(), station.Bench().StoreDir().string());
    // A missing counter is taken as 0 and so fails the comparison with 1.
    EXPECT_EQ(audit.passCounter.value_or(0), 1) << Describe(audit);
    LineRecords records;
    ASSERT_EQ(ReadLineRecords(login, product, records), "");
    // Comparing the whole multiset also fails on a second record of the same MEID or on a record
    // of another one.
    EXPECT_EQ(records.recorded, std::multiset<std::string>{*meid});
    EXPECT_EQ(records.pool[*meid], 2);
    EXPECT_NE(output.find("stop: a stop signal"), std::string::npos) << output;
    // The log is matched on the first 14 characters only, while the record's file name and the
    // database rows are matched on the whole text from Meid15.
    EXPECT_NE(output.find("cycle: MEID=" + meid->substr(0, 14)), std::string::npos) << output;
}

} // namespace
