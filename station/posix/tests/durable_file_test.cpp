// The durable files under failing calls: whichever call of a replace or an append fails,
// and wherever a kill cuts the bytes written, the file holds its old content or its new
// one whole, the caller learns the system's error, and no temporary file stays behind.
#include "durable_file.h"

#include "file_read.h"
#include "system_call_fault.h"
#include "system_calls.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr SystemCall kEveryCall[] = {
    SystemCall::Open,   SystemCall::Close,   SystemCall::Write,  SystemCall::Fsync, SystemCall::Ftruncate,
    SystemCall::Fchmod, SystemCall::Mkstemp, SystemCall::Rename, SystemCall::Link,  SystemCall::Unlink,
    SystemCall::Mkdir,  SystemCall::Chmod,   SystemCall::Stat,
};

// The files in folder, but the home folder of TempFolder.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::erase(names, "home");
    return names;
}

// How often each call is used by action when nothing fails.
std::vector<int> CallsOf(const std::function<void()>& action)
{
    SystemCallFault counting;
    action();
    std::vector<int> counts;
    for (const SystemCall call : kEveryCall) counts.push_back(counting.Count(call));
    return counts;
}

TEST(DurableFile, WriteWholeGoesOnAfterShortWritesAndSignals)
{
    TempFolder folder;
    const std::string path = folder / "counter.txt";
    const std::string content(10000, 'c');
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    static int interrupted = 0;
    Sys().write = [](int f, const void* data, size_t size) -> ssize_t {
        if (++interrupted % 3 == 0) {
            errno = EINTR;
            return -1;
        }
        return PosixSystemCalls().write(f, data, size < 7 ? size : 7);
    };
    EXPECT_EQ(WriteWhole(fd.Get(), content), 0);
    Sys().write = [](int, const void*, size_t) -> ssize_t { return 0; };
    EXPECT_EQ(WriteWhole(fd.Get(), "x"), ENOSPC) << "a file that takes nothing has no room";
    ResetSystemCalls();
    fd.Reset();
    EXPECT_EQ(ReadTextFile(path), content);
}

// Every call of a replace fails in turn, once: the file is then the old one (and the
// error is said) or the new one (and it is not), and only the file is in its folder.
TEST(DurableFile, ReplaceLeavesTheOldFileOrTheNewOneWhicheverCallFails)
{
    TempFolder folder;
    const std::string path = folder / "system.ini";
    const std::string old = "[DEMO]\nConnectServer=1\n";
    const std::string fresh = "[DEMO]\nConnectServer=0\nAutoAllocateMEID=0\n";
    WriteTextFile(path, old);
    const std::vector<int> counts = CallsOf([&] { ReplaceWhole(path, old); });
    for (std::size_t c = 0; c < std::size(kEveryCall); ++c) {
        for (int nth = 1; nth <= counts[c]; ++nth) {
            WriteTextFile(path, old);
            int error = 0;
            {
                SystemCallFault fault;
                fault.Fail(kEveryCall[c], nth, EIO, false);
                error = ReplaceWhole(path, fresh);
            }
            SCOPED_TRACE("call " + std::to_string(c) + ", use " + std::to_string(nth));
            EXPECT_TRUE(error == 0 || error == EIO) << error;
            EXPECT_EQ(ReadTextFile(path), error == 0 ? fresh : old);
            EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"system.ini"});
        }
    }
}

TEST(DurableFile, ReplaceKeepsTheModeOfTheFile)
{
    TempFolder folder;
    const std::string path = folder / "TotalPass.txt";
    WriteTextFile(path, "1\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(ReplaceWhole(path, "2\n"), 0);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReplaceWhole(folder / "missing/TotalPass.txt", "1\n"), ENOENT);
}

// A program killed after every number of bytes of a replace: the old file stays whole up to
// the rename, the new one whole after it.
TEST(DurableFile, ReplaceCutAfterAnyByteLeavesOneWholeFile)
{
    TempFolder folder;
    const std::string path = folder / "TotalFail.txt";
    const std::string old = "41\n";
    const std::string fresh = "42\n";
    for (std::size_t cut = 0; cut <= fresh.size() + 1; ++cut) {
        WriteTextFile(path, old);
        {
            SystemCallFault fault;
            fault.CutAfter(cut);
            ReplaceWhole(path, fresh);
        }
        std::string content;
        ASSERT_TRUE(ReadWholeFile(path, content)) << cut;
        EXPECT_EQ(content, cut <= fresh.size() ? old : fresh) << cut;
    }
}

// Every call of an append fails in turn, once: the file ends with its old records (and the
// error is said) or with the new one whole (and it is not); a file the append made and could
// not fill is removed again.
TEST(DurableFile, AppendLeavesTheOldRecordsOrTheNewOneWholeWhicheverCallFails)
{
    TempFolder folder;
    const std::string old = folder / "old.txt";
    const std::string made = folder / "made.txt";
    const std::string records = "first\r\nsecond\r\n";
    const std::string record = "third\r\n";
    AppendFailure failure;
    const std::vector<int> counts = CallsOf([&] {
        WriteTextFile(old, records);
        AppendWhole(old, record, failure);
        fs::remove(made);
        AppendWhole(made, record, failure);
    });
    for (std::size_t c = 0; c < std::size(kEveryCall); ++c) {
        for (int nth = 1; nth <= counts[c]; ++nth) {
            SCOPED_TRACE("call " + std::to_string(c) + ", use " + std::to_string(nth));
            WriteTextFile(old, records);
            fs::remove(made);
            bool appended = false;
            bool madeAppended = false;
            AppendFailure madeFailure;
            {
                SystemCallFault fault;
                fault.Fail(kEveryCall[c], nth, ENOSPC, false);
                appended = AppendWhole(old, record, failure);
                madeAppended = AppendWhole(made, record, madeFailure);
            }
            EXPECT_EQ(ReadTextFile(old), appended ? records + record : records);
            EXPECT_EQ(appended, failure.error == 0);
            EXPECT_EQ(failure.error, appended ? 0 : ENOSPC);
            EXPECT_EQ(FileExists(made) ? ReadTextFile(made) : "(none)", madeAppended ? record : "(none)")
                << madeFailure.error;
        }
    }
}

TEST(DurableFile, AppendTakesOutWhatTheKeptLengthLeavesAndRefusesAFifo)
{
    TempFolder folder;
    const std::string path = folder / "records.txt";
    WriteTextFile(path, "whole\r\ntor");
    AppendFailure failure;
    EXPECT_TRUE(AppendWhole(path, "next\r\n", failure, [](int, off_t) -> off_t { return 7; }));
    EXPECT_EQ(ReadTextFile(path), "whole\r\nnext\r\n");
    const std::string fifo = folder / "fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_FALSE(AppendWhole(fifo, "x", failure));
    EXPECT_FALSE(failure.opened);
    EXPECT_EQ(failure.error, EINVAL);
}

// Two programs making the same key: the first one's stays, with mode 0600, and no temporary
// file is left; a call that fails says its error and leaves nothing.
TEST(DurableFile, LinkedFileIsMadeOnceWithItsOwnerAlone)
{
    TempFolder folder;
    const std::string path = folder / "password.key";
    EXPECT_EQ(LinkNewFile(path, "first key"), 0);
    EXPECT_EQ(LinkNewFile(path, "other key"), 0);
    EXPECT_EQ(ReadTextFile(path), "first key");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    fs::remove(path);
    for (const SystemCall call : {SystemCall::Mkstemp, SystemCall::Write, SystemCall::Fsync, SystemCall::Link}) {
        SystemCallFault fault;
        fault.Fail(call, 1, EDQUOT);
        EXPECT_EQ(LinkNewFile(path, "key"), EDQUOT);
    }
    EXPECT_TRUE(Names(folder.Path()).empty()) << "no key and no temporary file";
}

// A folder made is in its parent's entries on the disk before anything goes into it; one
// there already is taken, a file in its place is not, and a failed sync is told.
TEST(DurableFile, EnsuredFolderReachesItsParentBeforeUse)
{
    TempFolder folder;
    const std::string path = folder / "meid-station";
    {
        SystemCallFault counting;
        bool made = false;
        EXPECT_EQ(EnsureFolder(path, 0700, &made), 0);
        EXPECT_TRUE(made);
        EXPECT_EQ(counting.Count(SystemCall::Fsync), 1);
    }
    bool made = true;
    EXPECT_EQ(EnsureFolder(path, 0700, &made), 0);
    EXPECT_FALSE(made);
    WriteTextFile(folder / "file", "x");
    EXPECT_EQ(EnsureFolder(folder / "file", 0700), ENOTDIR);
    fs::remove(path);
    SystemCallFault fault;
    fault.Fail(SystemCall::Fsync, 1, EIO);
    EXPECT_EQ(EnsureFolder(path, 0700), EIO);
}

} // namespace
