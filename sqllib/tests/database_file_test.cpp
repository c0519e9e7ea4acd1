// An SQLite file that goes wrong under a connected program: deleted, replaced, made
// read-only. Each operation then fails with a box naming the file, the process lives, and
// nothing is written where nobody reads it; a file writable again works again at once.
#include "sqllib.h"

#include "pool_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Makes path read-only for this process, or writable again: its mode for an ordinary
// user, the immutable attribute for root (whom no mode stops), set by chattr in a process
// of its own: closing a descriptor of the database here would drop the connection's
// locks. False when the file system cannot do it.
bool SetReadOnly(const std::string& path, bool readOnly)
{
    if (::geteuid() != 0) return ::chmod(path.c_str(), readOnly ? 0444 : 0644) == 0;
    const std::string command = std::string("chattr ") + (readOnly ? "+i" : "-i") + " '" + path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

class DatabaseFileTest : public PoolTest {
protected:
    void SetUp() override
    {
        PoolTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        file = folder + "/line.db";
        AddPoolBlock(1, 8, 0);
        Boxes().clear();
    }

    std::string Claim()
    {
        char meid[16] = {};
        const int result = SQLGetMEID(meid, "P1");
        return result == SQLLIB_OK ? std::string(meid) : "result " + std::to_string(result);
    }

    std::string file;
};

TEST_P(DatabaseFileTest, DeletedOrReplacedFileTakesNoMoreRecords)
{
    ASSERT_EQ(Claim(), Meid("A1000000", 1));
    const std::string copy = folder + "/copy.db";
    std::filesystem::copy_file(file, copy);
    ASSERT_TRUE(std::filesystem::remove(file));
    EXPECT_EQ(Claim(), "result 84");
    EXPECT_EQ(Claim(), "result 84");
    ASSERT_THAT(Boxes(), ElementsAre(HasSubstr("Database Error / The database file " + file +
                                               " was deleted or replaced since this program opened it"),
                                     HasSubstr("was deleted or replaced")));
    // Another file at the same name is not the one the station's records went into.
    std::filesystem::copy_file(copy, file);
    Boxes().clear();
    EXPECT_EQ(Claim(), "result 84");
    EXPECT_THAT(Boxes(), ElementsAre(HasSubstr("was deleted or replaced")));
    // Connected anew (the station started again), the file is the one opened.
    ASSERT_EQ(Connect(), SQLLIB_OK);
    EXPECT_EQ(Claim(), Meid("A1000000", 2));
}

TEST_P(DatabaseFileTest, ReadOnlyFileFailsEachOperationUntilItIsWritableAgain)
{
    ASSERT_EQ(Claim(), Meid("A1000000", 1));
    for (const char* suffix : {"", "-shm"}) {
        SCOPED_TRACE(suffix);
        const std::string readOnly = file + suffix;
        if (!SetReadOnly(readOnly, true)) GTEST_SKIP() << "this file system cannot make " << readOnly << " read-only";
        Boxes().clear();
        EXPECT_EQ(Claim(), "result 84");
        EXPECT_EQ(SQL_RunSQLInstance("UPDATE \"MEIDBlock_P1\" SET M_MEIDStat = 2 WHERE M_MEIDStat = 1"), SQLLIB_FAILED);
        EXPECT_THAT(Boxes(), ElementsAre(HasSubstr("The database file " + readOnly + " can not be written"),
                                         HasSubstr("can not be written")));
        ASSERT_TRUE(SetReadOnly(readOnly, false));
        Boxes().clear();
    }
    EXPECT_EQ(Claim(), Meid("A1000000", 2));
    EXPECT_THAT(Boxes(), ::testing::IsEmpty());
    EXPECT_THAT(PoolRows(),
                ElementsAre(Meid("A1000000", 1) + " 1", Meid("A1000000", 2) + " 1", Meid("A1000000", 3) + " 0",
                            Meid("A1000000", 4) + " 0", Meid("A1000000", 5) + " 0", Meid("A1000000", 6) + " 0",
                            Meid("A1000000", 7) + " 0", Meid("A1000000", 8) + " 0"));

    // A connection opened on a read-only file would stay read-only: it is not made.
    SQLDisConnect();
    ASSERT_TRUE(SetReadOnly(file, true));
    Boxes().clear();
    EXPECT_EQ(Connect(), SQLLIB_CONNECT_FAILED);
    EXPECT_THAT(Boxes(), ElementsAre(HasSubstr("can not be written")));
    ASSERT_TRUE(SetReadOnly(file, false));
    EXPECT_EQ(Connect(), SQLLIB_OK);
}

INSTANTIATE_TEST_SUITE_P(Databases, DatabaseFileTest, ::testing::Values(Backend::kSqlite), BackendName);

} // namespace
