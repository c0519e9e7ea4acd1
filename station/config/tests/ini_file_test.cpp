// The INI reader's rules and the writer's promise to change nothing but its one line.
#include "ini_file.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {
// Each test gets its own temporary folder. `path` only names a file in it, so nothing exists there
// until a test writes it, and a test can also begin with no file.
class IniFileTest : public testing::Test {
protected:
    TempFolder folder;
    std::string path = folder / "system.ini";
};
} // namespace

TEST_F(IniFileTest, ReaderRules)
{
    // With 120 digits the value is longer than the 98 characters the reader hands back, so the
    // last rows can tell a cut value from a whole one.
    const std::string longValue(120, '7');
    const struct {
        const char* what;
        std::string text;
        const char* section;
        const char* key;
        // nullopt means the key counts as absent, which is also the answer for a key with an empty
        // value; the reader does not return "" for it.
        std::optional<std::string> value;
    } cases[] = {
        {"names ignore case", "[Common]\nGPIB_control=1\n", "common", "gpib_CONTROL", "1"},
        {"blanks around the value", "[A]\nk =  v w  \n", "A", "k", "v w"},
        {"empty value is missing", "[A]\nk=\n", "A", "k", std::nullopt},
        {"first occurrence wins", "[A]\nk=first\nk=second\n", "A", "k", "first"},
        {"first occurrence wins even when empty", "[A]\nk=\nk=x\n", "A", "k", std::nullopt},
        {"repeated section", "[A]\nj=1\n[B]\nk=b\n[A]\nk=a\n", "A", "k", "a"},
        {"comments", "[A]\n;k=c\n  #k=d\nk=e\n", "A", "k", "e"},
        {"byte order mark and CRLF", "\xEF\xBB\xBF[A]\r\nk=v\r\n", "A", "k", "v"},
        {"key before any section", "k=v\n[A]\n", "A", "k", std::nullopt},
        {"blanks inside the brackets", "[ A ]\nk=v\n", "A", "k", "v"},
        {"other section", "[A]\nk=v\n", "B", "k", std::nullopt},
        {"equals sign in the value", "[A]\nk=a=b\n", "A", "k", "a=b"},
        {"value cut to 98", "[A]\nk=" + longValue + "\n", "A", "k", std::string(98, '7')},
        {"percent kept", "[A]\nk=%s%d\n", "A", "k", "%s%d"},
    };
    // The rows share one path, and each overwrites the text of the row before it.
    for (const auto& c : cases) {
        WriteTextFile(path, c.text);
        EXPECT_EQ(IniReadString(path, c.section, c.key), c.value) << c.what;
    }
    EXPECT_EQ(IniReadString(folder / "missing.ini", "A", "k"), std::nullopt);
}

TEST_F(IniFileTest, WriterChangesOnlyItsLine)
{
    const struct {
        const char* what;
        // A row without a text leaves the path empty, so the writer has to create the file itself.
        std::optional<std::string> before; // no file when empty
        std::string after;
    } cases[] = {
        {"replaces the value, keeps the rest",
         "; head\n[Common]\nGPIB_control=1\n[demo]\nautoallocatemeid = 1\nLanguage=ENGLISH\n",
         "; head\n[Common]\nGPIB_control=1\n[demo]\nautoallocatemeid=0\nLanguage=ENGLISH\n"},
        {"adds the key after the section's last key", "[DEMO]\nA=1\n\n; next\n[Other]\nB=2\n",
         "[DEMO]\nA=1\nAutoAllocateMEID=0\n\n; next\n[Other]\nB=2\n"},
        {"adds the key to an empty section at the end", "[DEMO]", "[DEMO]\nAutoAllocateMEID=0\n"},
        {"adds the section", "[Common]\nX=1", "[Common]\nX=1\n[DEMO]\nAutoAllocateMEID=0\n"},
        {"keeps CRLF", "[DEMO]\r\nA=1\r\n", "[DEMO]\r\nA=1\r\nAutoAllocateMEID=0\r\n"},
        {"ends a last line that has only a CR", "[DEMO]\nA=1\r", "[DEMO]\nA=1\r\nAutoAllocateMEID=0\n"},
        {"adds the section after a lone CR", "[Common]\nX=1\r", "[Common]\nX=1\r\n[DEMO]\nAutoAllocateMEID=0\n"},
        {"replaces in a repeated section", "[DEMO]\nA=1\n[DEMO]\nAutoAllocateMEID=1\n",
         "[DEMO]\nA=1\n[DEMO]\nAutoAllocateMEID=0\n"},
        {"creates the file", std::nullopt, "[DEMO]\nAutoAllocateMEID=0\n"},
    };
    for (const auto& c : cases) {
        // Without this, the row that expects a new file would find the one left by the row before
        // it.
        std::filesystem::remove(path);
        if (c.before) WriteTextFile(path, *c.before);
        EXPECT_EQ(IniWriteString(path, "DEMO", "AutoAllocateMEID", "0"), 1) << c.what;
        EXPECT_EQ(ReadTextFile(path), c.after) << c.what;
        // Reading back with the same names shows that reader and writer agree on the place. In the
        // first row both must match [demo] and the lower-case key although they are asked for DEMO
        // and AutoAllocateMEID.
        EXPECT_EQ(IniReadString(path, "DEMO", "AutoAllocateMEID"), "0") << c.what;
    }
}

TEST_F(IniFileTest, WriterRefusesWhatWouldBreakTheFile)
{
    const std::string before = "[DEMO]\nA=1\n";
    WriteTextFile(path, before);
    // Written as given, this value would end its line and add a [Common] section with a key of its
    // own, so the writer returns 0.
    EXPECT_EQ(IniWriteString(path, "DEMO", "A", "1\n[Common]\nGPIB_control=1"), 0);
    EXPECT_EQ(IniWriteString(path, "DE]MO", "A", "2"), 0);
    EXPECT_EQ(IniWriteString(path, "DEMO", "A=B", "2"), 0);
    EXPECT_EQ(IniWriteString(path, "DEMO", "", "2"), 0);
    // One check after the four refusals is enough: any of them that had touched the file would
    // show here.
    EXPECT_EQ(ReadTextFile(path), before);
    // The writer creates a missing file but not a missing folder.
    EXPECT_EQ(IniWriteString(folder / "no-such-folder/x.ini", "DEMO", "A", "2"), 0);
}

TEST_F(IniFileTest, WriterKeepsPermissionsAndLeavesNoTemporaryFile)
{
    // The mode set next, 0640, is neither the 0644 a new file gets under the common umask 022 nor
    // the 0600 of a mkstemp file, so a replaced file must have been given the old mode on purpose.
    WriteTextFile(path, "[DEMO]\nA=1\n");
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(IniWriteString(path, "DEMO", "A", "2"), 1);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    int files = 0;
    // A temporary file left behind by the writer would raise the count to 3.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
    EXPECT_EQ(files, 2); // the file and the home folder
}

TEST(IniText, SectionsCountedAndRenamedKeepingEveryOtherByte)
{
    // Two headers name the section, in other letter case and one with blanks inside the brackets.
    // The mentions after a value and in a comment line, and [DEMO2], which merely begins alike,
    // must be neither counted nor renamed.
    const std::string text = "\xEF\xBB\xBF[Common]\r\nGPIB_control=1\r\n[ demo ]\r\nModelName=M ; [DEMO]\r\n"
                             "; [DEMO] in a comment\r\n[Demo]\r\nSNType=HEX\r\n[DEMO2]\r\n";
    EXPECT_EQ(IniTextSectionCount(text, "DEMO"), 2);
    EXPECT_EQ(IniTextSectionCount(text, "Common"), 1);
    EXPECT_EQ(IniTextSectionCount(text, "VISA"), 0);
    EXPECT_EQ(IniTextWithSectionRenamed(text, "DEMO", "NEW1"),
              "\xEF\xBB\xBF[Common]\r\nGPIB_control=1\r\n[ NEW1 ]\r\nModelName=M ; [DEMO]\r\n"
              "; [DEMO] in a comment\r\n[NEW1]\r\nSNType=HEX\r\n[DEMO2]\r\n");
    // A section that is not there gives the text back unchanged; nullopt is kept for a new name
    // that would break the header line.
    EXPECT_EQ(IniTextWithSectionRenamed(text, "VISA", "NEW1"), text);
    EXPECT_EQ(IniTextWithSectionRenamed(text, "DEMO", "A]B"), std::nullopt);
    EXPECT_EQ(IniTextWithSectionRenamed(text, "DEMO", "A\nB"), std::nullopt);
}
