// The local MEID store: one file per MEID in its group folder, names in upper case, texts
// that cannot name a store file, and a store that cannot be used, whichever call fails.
#include "local_store.h"
#include "settings.h"
#include "system_call_fault.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Checks the answers, files and error texts of the local store against a real folder of each
// test's own. The store functions find their folder through the global Workstation settings, which
// SetUp points at a path not yet created and TearDown resets. CheckDuplicateLocal answers 1 for
// new, 0 for present or unusable text and -1 when it cannot tell. StoreMEIDRecord answers 1 or 0,
// while StoreNewMEIDRecord separates an entry already there (0) from a failure (-1).
class LocalStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep tests running in parallel out of each other's folders.
        root_ = fs::temp_directory_path() / ("meid-store-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        Workstation.MEIDStoreDir = (root_ / "MEID").string();
    }
    void TearDown() override
    {
        fs::remove_all(root_);
        // The settings are shared by the whole program, so a later test must not inherit the
        // removed folder.
        Workstation = WorkstationSettings{};
    }
    fs::path root_;
};

TEST_F(LocalStore, RecordsOneEmptyFilePerMeidInItsGroup)
{
    // The store folder does not exist yet, and that counts as new, not as an error.
    EXPECT_EQ(CheckDuplicateLocal("A00000000023299"), 1);
    EXPECT_EQ(StoreMEIDRecord("A00000000023299"), 1);
    // The group is the first eleven characters: A00000000023299 goes to A0000000002, as does
    // A00000000023300 below.
    const fs::path file = fs::path(Workstation.MEIDStoreDir) / "A0000000002" / "A00000000023299.txt";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(CheckDuplicateLocal("A00000000023299"), 0);
    EXPECT_EQ(CheckDuplicateLocal("A00000000023300"), 1); // same group, other MEID
    EXPECT_EQ(StoreMEIDRecord("A00000000023299"), 1);     // storing again is no error
}

// Two stations of one workstation check one MEID at the same moment: both find it new, and
// only the first to make its entry may write it.
TEST_F(LocalStore, NewEntryIsMadeOnceOnly)
{
    EXPECT_EQ(CheckDuplicateLocal("A00000000023299"), 1);
    EXPECT_EQ(CheckDuplicateLocal("a00000000023299"), 1);
    EXPECT_EQ(StoreNewMEIDRecord("A00000000023299"), 1);
    // The lower-case spelling leads to the same file, so this call finds the entry made just
    // before.
    EXPECT_EQ(StoreNewMEIDRecord("a00000000023299"), 0) << "the other station's entry";
    EXPECT_EQ(StoreMEIDRecord("A00000000023299"), 1) << "a handset's own MEID is recorded again";
    EXPECT_EQ(StoreNewMEIDRecord("A0000000002329/"), -1);
}

TEST_F(LocalStore, TextsThatCannotNameAFileAreNeverNew)
{
    for (const char* bad : {"../../etc/passwd", "A000000000/2329", "", "A00000000023299A"}) {
        // Answering 0, as for a MEID already present, keeps a caller from taking unusable text for
        // a new MEID.
        EXPECT_EQ(CheckDuplicateLocal(bad), 0) << bad;
        EXPECT_EQ(StoreMEIDRecord(bad), 0) << bad;
    }
    // The texts are refused before any folder is made.
    EXPECT_FALSE(fs::exists(Workstation.MEIDStoreDir));
}

TEST_F(LocalStore, NamesSpellTheMeidInUpperCase)
{
    EXPECT_EQ(StoreMEIDRecord("a00000000abcde5"), 1);
    EXPECT_TRUE(fs::exists(fs::path(Workstation.MEIDStoreDir) / "A00000000AB" / "A00000000ABCDE5.txt"));
    EXPECT_FALSE(fs::exists(fs::path(Workstation.MEIDStoreDir) / "a00000000ab"));
    EXPECT_EQ(CheckDuplicateLocal("A00000000ABCDE5"), 0);
    EXPECT_EQ(CheckDuplicateLocal("a00000000AbCdE5"), 0);
    EXPECT_EQ(CheckDuplicateLocal("b00000000abcde5"), 1);
}

TEST_F(LocalStore, StoreBelowAFileCanNeitherTellNorRecord)
{
    fs::create_directories(root_);
    // The parent of the store is an ordinary file, so the path can be neither looked up nor
    // created. Unlike a folder that is merely missing, this must give -1.
    Workstation.MEIDStoreDir = (root_ / "file" / "MEID").string();
    {
        std::FILE* f = std::fopen((root_ / "file").c_str(), "w");
        std::fclose(f);
    }
    std::string problem;
    EXPECT_EQ(CheckDuplicateLocal("A00000000023299", &problem), -1);
    EXPECT_NE(problem.find(Workstation.MEIDStoreDir), std::string::npos) << problem;
    // Cleared so that the next search cannot match the text of the previous call.
    problem.clear();
    EXPECT_EQ(StoreMEIDRecord("A00000000023299", &problem), 0);
    EXPECT_NE(problem.find(Workstation.MEIDStoreDir), std::string::npos) << problem;
    problem.clear();
    EXPECT_FALSE(PrepareMEIDStore(problem));
    EXPECT_NE(problem.find("Not a directory"), std::string::npos) << problem;
}

TEST_F(LocalStore, EveryFileSystemFailureIsReportedWithTheFolder)
{
    fs::create_directories(Workstation.MEIDStoreDir);
    const struct {
        const char* what;
        SystemCall call; // fails from its first use on
        int error;
        // Only the stat cases give -1. The check still answers 1 when mkdir, open or fsync fails,
        // since those failures concern storing.
        int checkResult; // of CheckDuplicateLocal
        int storeResult; // of StoreMEIDRecord
    } cases[] = {
        {"stat", SystemCall::Stat, EIO, -1, 0},     {"stat, no rights", SystemCall::Stat, EACCES, -1, 0},
        {"mkdir", SystemCall::Mkdir, ENOSPC, 1, 0}, {"open, out of inodes", SystemCall::Open, ENOSPC, 1, 0},
        {"fsync", SystemCall::Fsync, EIO, 1, 0},
    };
    for (const auto& c : cases) {
        // The store folder stays but the group folder goes, so every case has to make the group
        // and file again and reaches the failing call.
        fs::remove_all(fs::path(Workstation.MEIDStoreDir) / "A0000000002");
        std::string checkProblem;
        std::string storeProblem;
        std::string newProblem;
        {
            SystemCallFault fault;
            fault.Fail(c.call, 1, c.error);
            EXPECT_EQ(CheckDuplicateLocal("A00000000023299", &checkProblem), c.checkResult) << c.what;
            EXPECT_EQ(StoreMEIDRecord("A00000000023299", &storeProblem), c.storeResult) << c.what;
            // The failed store may have left its folder or file behind, for instance when only
            // fsync failed. A leftover file could turn the expected -1 into 0.
            fs::remove_all(fs::path(Workstation.MEIDStoreDir) / "A0000000002");
            // A failure must not look like 0, which would mean that another station holds the
            // entry.
            EXPECT_EQ(StoreNewMEIDRecord("A00000000023299", &newProblem), -1) << c.what;
        }
        EXPECT_NE(newProblem.find(std::strerror(c.error)), std::string::npos) << c.what << ": " << newProblem;
        EXPECT_NE(storeProblem.find(Workstation.MEIDStoreDir), std::string::npos) << c.what << ": " << storeProblem;
        EXPECT_NE(storeProblem.find(std::strerror(c.error)), std::string::npos) << c.what << ": " << storeProblem;
        // An error text is required of the check only where it could not tell.
        if (c.checkResult == -1) {
            EXPECT_NE(checkProblem.find(Workstation.MEIDStoreDir), std::string::npos) << c.what;
        }
    }
}

TEST_F(LocalStore, GroupFolderTakesThePermissionsOfTheStoreFolder)
{
    fs::create_directories(Workstation.MEIDStoreDir);
    ::chmod(Workstation.MEIDStoreDir.c_str(), 02775);
    // This mask would cut a folder created with 0775 down to 0755, so the group's write right
    // survives only if the store sets the permissions itself.
    const mode_t old = ::umask(022);
    EXPECT_EQ(StoreMEIDRecord("A00000000023299"), 1);
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat((fs::path(Workstation.MEIDStoreDir) / "A0000000002").c_str(), &info), 0);
    // The mask 07777 drops the file type but keeps the set-group-id bit, 02000, which must be
    // passed on too.
    EXPECT_EQ(info.st_mode & 07777, 02775u);
}

} // namespace
