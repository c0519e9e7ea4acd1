// The station file, the product configuration file and the protection of its Password line.
#include "station_files.h"

#include "dump_flags.h"
#include "ini_file.h"
#include "password_protection.h"
#include "settings.h"
#include "system_config.h"
#include "test_support.h"
#include "text_fields.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace {
// The settings are globals shared by the tests, so the fixture resets them on both sides of each
// test and points ProjectDir at a station folder of its own. Tests then put a product name into
// CurrentProductName, which selects the product's files, and look at the globals, the files on
// disk and the recorded boxes.
class StationFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        // This follows the reset so that the reset cannot undo it; tests that call ResetSettings
        // again set the folder again too.
        ProjectDir = station.Dir();
    }
    void TearDown() override { ResetSettings(); }

    // Fills the product list in the order given, which matters because the first entry is the one
    // a fallback takes. Only the count is put back to 0: names of a longer earlier list stay in
    // the array beyond ProductTotal.
    void ListProducts(std::initializer_list<const char*> names)
    {
        ProductTotal = 0;
        for (const char* name : names) CopyField(ProductNameList[ProductTotal++], name);
    }

    // A complete set of panel values for tests to alter. Password is left as the type sets it, so
    // a write with these values stores the password already held in the global. The blank in the
    // software version is deliberate: the file keeps "V1.0 beta", while reading it back gives
    // "V1.0".
    static ConfigPanelValues PanelValues(const std::string& product)
    {
        ConfigPanelValues values;
        values.ComPort = 7;
        values.SNLength = 18;
        values.SoftwareVersion = "V1.0 beta";
        values.ProductName = product;
        values.LineNo = "L02";
        values.MFGID = "MF9";
        values.GPIBCardNo = 1;
        values.GPIB_Address = 9;
        values.SNPrefix = "PX";
        values.ServerName = "dbhost";
        values.AutoAllocateMEID = 1;
        return values;
    }

    // Returns the password line without its line feed, or an empty string when there is none. On a
    // last line without a line feed, find gives npos and substr runs to the end of the text.
    std::string PasswordLine() const
    {
        const std::string text = ReadTextFile(station.ProductFile());
        const std::size_t at = text.find("Password=");
        return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
    }

    // The order of these members matters: station is built from the folder's path, so folder must
    // be declared, and therefore constructed, before it.
    TempFolder folder;
    StationFolder station{folder.Path() + "/station"};
    MessageRecorder messages;
};

// The eleven lines in the order the reader expects, with the password in the clear on the last.
// Tests find a line by its text and replace it, and one counts byte offsets, so a change here has
// to be followed through them.
const char kFullProductFile[] = "ComPort=4\nSNLength=16\nSoftwareVersion=SW_2\nLineNo=L01\nMFGID=MF1\n"
                                "GPIBCardNo=1\nGPIB_Address=5\nSNPrefix=DM\nServerName=db1\nUserID=station\n"
                                "Password=pw\n";
} // namespace

TEST_F(StationFilesTest, StationFileNamesAListedProduct)
{
    // DEMO is second in the list, so a needless fallback would show up as ALPHA.
    ListProducts({"ALPHA", "DEMO"});
    CFG_FileRead();
    EXPECT_STREQ(CurrentProductName, "DEMO");
    EXPECT_EQ(ReadTextFile(station.StationFile()), "CurrentProductName=DEMO\n");
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(StationFilesTest, UnknownProductFallsBackToTheFirstAndRewritesTheFirstLine)
{
    // Only the first line may change, and it keeps its own line ending: the CRLF row comes back
    // with CRLF. A first line with another key counts as naming no product, and an empty file
    // gains the line.
    const struct {
        const char* file;
        const char* after;
    } cases[] = {
        {"CurrentProductName=GONE\nkept line\n", "CurrentProductName=ALPHA\nkept line\n"},
        {"CurrentProductName=My Phone\r\nkept\r\n", "CurrentProductName=ALPHA\r\nkept\r\n"},
        {"Product=DEMO\n", "CurrentProductName=ALPHA\n"},
        {"", "CurrentProductName=ALPHA\n"},
    };
    for (const auto& c : cases) {
        ListProducts({"ALPHA", "DEMO"});
        // Emptied for each row, so that ALPHA must come from this read and not from the row
        // before.
        CopyField(CurrentProductName, "");
        WriteTextFile(station.StationFile(), c.file);
        CFG_FileRead();
        EXPECT_STREQ(CurrentProductName, "ALPHA") << c.file;
        EXPECT_EQ(ReadTextFile(station.StationFile()), c.after) << c.file;
    }
    ListProducts({"My", "DEMO"});
    WriteTextFile(station.StationFile(), "CurrentProductName=My Phone\n");
    CFG_FileRead();
    EXPECT_STREQ(CurrentProductName, "My");
}

TEST_F(StationFilesTest, FallbackTellsWhichProductWasAskedForAndWhichIsUsed)
{
    const struct {
        const char* file;
        const char* asked; // as the box quotes it; empty: no product named
    } cases[] = {
        {"CurrentProductName=GONE\n", "\"GONE\""},
        {"CurrentProductName=My Phone\r\n", "\"My Phone\""},
        {"CurrentProductName=P40\n", "\"P40\""}, // a folder beyond the first 32
        {"Product=DEMO\n", ""},
    };
    for (const auto& c : cases) {
        ListProducts({"ALPHA", "DEMO"});
        CopyField(CurrentProductName, "");
        WriteTextFile(station.StationFile(), c.file);
        // The recorder gathers boxes over the rows, so each row compares with the count before its
        // own read.
        const std::size_t before = messages.Messages().size();
        CFG_FileRead();
        EXPECT_STREQ(CurrentProductName, "ALPHA") << c.file;
        // Exactly one box is due. The assert also protects the back() below, which is undefined on
        // an empty vector.
        ASSERT_EQ(messages.Messages().size(), before + 1) << c.file;
        const Message& box = messages.Messages().back();
        EXPECT_EQ(box.title, "Warning");
        if (*c.asked != '\0') {
            EXPECT_NE(box.text.find("cfg.cfg asks for the product " + std::string(c.asked)), std::string::npos)
                << box.text;
        } else {
            EXPECT_TRUE(box.text.starts_with("cfg.cfg names no product")) << box.text;
        }
        EXPECT_NE(box.text.find("the product \"ALPHA\" is used instead."), std::string::npos) << box.text;
    }
}

TEST_F(StationFilesTest, ByteOrderMarkIsPassedOverInEveryFile)
{
    ListProducts({"ALPHA", "DEMO"});
    // The literal is split because a hexadecimal escape takes in as many hex digits as follow:
    // joined, the C of CurrentProductName would become part of \xBF.
    const std::string station_file = "\xEF\xBB\xBF"
                                     "CurrentProductName=DEMO\r\n";
    WriteTextFile(station.StationFile(), station_file);
    CFG_FileRead();
    EXPECT_STREQ(CurrentProductName, "DEMO");
    EXPECT_EQ(ReadTextFile(station.StationFile()), station_file) << "not rewritten";

    WriteTextFile(station.ProductFile(), "\xEF\xBB\xBF" + std::string(kFullProductFile));
    // Set to a value the file does not hold, so the 4 can only come from the first line, the one
    // directly behind the byte order mark.
    config.ComPort = -1;
    EXPECT_TRUE(ConfigFileRead());
    EXPECT_EQ(config.ComPort, 4);
    EXPECT_STREQ(password, "pw");

    station.WriteSystemFile();
    // The mark stands before the first section header here, so a reader that did not pass over it
    // would miss that section and end at the first required key.
    WriteTextFile(station.SystemFile(), "\xEF\xBB\xBF" + ReadTextFile(station.SystemFile()));
    EXPECT_EQ(ReadSystemConfigFile(), 1);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(StationFilesTest, NumberLinesThatAreNotNumbersAreRefusedNamingKeyAndFile)
{
    CopyField(CurrentProductName, "DEMO");
    // Each row swaps one good line for one whose value does not begin with a number; an empty
    // value counts as that too. The key is what the box must open with.
    const struct {
        const char* line;
        const char* value;
        const char* key;
    } cases[] = {
        {"ComPort=4", "ComPort=two", "ComPort"},
        {"SNLength=16", "SNLength=", "SNLength"},
        {"GPIBCardNo=1", "GPIBCardNo=x1", "GPIBCardNo"},
        {"GPIB_Address=5", "GPIB_Address=five", "GPIB_Address"},
    };
    for (const auto& c : cases) {
        std::string file = kFullProductFile;
        file.replace(file.find(c.line), std::strlen(c.line), c.value);
        WriteTextFile(station.ProductFile(), file);
        // The four number fields start at -1, which no line of the file holds, so a field that was
        // not set can be told from one that was.
        config.ComPort = ProdInfo.SNLength = CommonConfig.GPIBCardNo = CommonConfig.GPIB_Address = -1;
        CopyField(UserID, "");
        const std::size_t before = messages.Messages().size();
        EXPECT_FALSE(ConfigFileRead()) << c.value;
        // Adds up comparisons, each 0 or 1. A refused line leaves its one field at -1 and the
        // other three are read, hence 1; a read that stopped at the bad ComPort would leave 4.
        const int kept = (config.ComPort == -1) + (ProdInfo.SNLength == -1) + (CommonConfig.GPIBCardNo == -1) +
                         (CommonConfig.GPIB_Address == -1);
        EXPECT_EQ(kept, 1) << "only the refused line keeps its field: " << c.value;
        // UserID stands on the tenth line, behind the four number lines, so its new value proves
        // that the read went on to the later lines.
        EXPECT_STREQ(UserID, "station") << "the later lines are read";
        ASSERT_EQ(messages.Messages().size(), before + 1);
        EXPECT_EQ(messages.Messages().back().title, "Warning");
        EXPECT_TRUE(messages.Messages().back().text.starts_with(std::string(c.key) + " in " + station.ProductFile() +
                                                                " must be a number"))
            << messages.Messages().back().text;
    }
    // The unaltered file is accepted, so the refusals above came from the one changed line.
    WriteTextFile(station.ProductFile(), kFullProductFile);
    EXPECT_TRUE(ConfigFileRead());
}

TEST_F(StationFilesTest, WithoutProductsTheStationFileNamesTheEmptyFirstEntry)
{
    // With an empty list the fallback still takes entry 0, which the reset in SetUp left empty, so
    // the station file ends up with the key and no value.
    ListProducts({});
    CFG_FileRead();
    EXPECT_STREQ(CurrentProductName, "");
    EXPECT_EQ(ReadTextFile(station.StationFile()), "CurrentProductName=\n");
}

TEST_F(StationFilesTest, MissingStationFile)
{
    std::filesystem::remove(station.StationFile());
    CopyField(CurrentProductName, "KEEP");
    CFG_FileRead();
    CFG_FileWrite();
    EXPECT_STREQ(CurrentProductName, "KEEP");
    // One such box comes from the read and one from the write. The write reports the missing file
    // and does not create it, and the read leaves the product name as it was.
    const Message missing{"Waining", "The config file cfg.cfg does not exist!"};
    EXPECT_EQ(messages.Messages(), (std::vector<Message>{missing, missing}));
    EXPECT_FALSE(FileExists(station.StationFile()));
}

TEST_F(StationFilesTest, StationFileWriteReplacesTheFirstLine)
{
    // The second line stands for anything a technician may have added, which a write has to carry
    // over.
    WriteTextFile(station.StationFile(), "CurrentProductName=OLD\nnote\n");
    CopyField(CurrentProductName, "DEMO");
    CFG_FileWrite();
    EXPECT_EQ(ReadTextFile(station.StationFile()), "CurrentProductName=DEMO\nnote\n");
}

TEST_F(StationFilesTest, ProductFileLinesByPosition)
{
    // CurrentProductName selects the file to read. The four numbers in it differ from each other,
    // so a value that landed in a neighbouring field would be noticed.
    CopyField(CurrentProductName, "DEMO");
    WriteTextFile(station.ProductFile(), kFullProductFile);
    ConfigFileRead();
    EXPECT_EQ(config.ComPort, 4);
    EXPECT_EQ(ProdInfo.SNLength, 16);
    EXPECT_STREQ(ProdInfo.SoftwareVersion, "SW_2");
    EXPECT_STREQ(CommonConfig.LineNo, "L01");
    EXPECT_STREQ(CommonConfig.MFGID, "MF1");
    EXPECT_EQ(CommonConfig.GPIBCardNo, 1);
    EXPECT_EQ(CommonConfig.GPIB_Address, 5);
    EXPECT_STREQ(ProdInfo.SNPrefix, "DM");
    EXPECT_STREQ(ProdInfo.ServerName, "db1");
    EXPECT_STREQ(UserID, "station");
    EXPECT_STREQ(password, "pw");
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(StationFilesTest, ProductFileEdgeCases)
{
    const std::string blanks249(249, ' ');
    const std::string blanks250(250, ' ');
    const struct {
        const char* what;
        std::string file;
        std::function<void()> check;
    } cases[] = {
        {"swapped first lines", "SNLength=20\nComPort=9\nSoftwareVersion=X\n",
         [] {
             // Lines are matched by position: each of the swapped lines carries the wrong key for
             // its place and is passed over, while the third is in its place and is read.
             EXPECT_EQ(config.ComPort, -1);
             EXPECT_EQ(ProdInfo.SNLength, -1);
             EXPECT_STREQ(ProdInfo.SoftwareVersion, "X");
         }},
        {"nine lines",
         "ComPort=1\nSNLength=2\nSoftwareVersion=S\nLineNo=L\nMFGID=M\nGPIBCardNo=3\nGPIB_Address=4\nSNPrefix="
         "P\nServerName=N\n",
         [] {
             // A file that ends after the ninth line is accepted, and the fields of the absent
             // lines keep what they held.
             EXPECT_STREQ(ProdInfo.ServerName, "N");
             EXPECT_STREQ(UserID, "old");
             EXPECT_STREQ(password, "oldpw");
         }},
        {"one word of a text", "ComPort= 7\nSNLength =x\nSoftwareVersion=V1.0 beta\nLineNo=\n",
         [] {
             // A blank after the equals sign is skipped, but one before it makes the key not
             // match, so that line is passed over without a complaint about its number. A text
             // ends at its first blank, and an empty text leaves the field alone.
             EXPECT_EQ(config.ComPort, 7);
             EXPECT_EQ(ProdInfo.SNLength, -1);
             EXPECT_STREQ(ProdInfo.SoftwareVersion, "V1.0");
             EXPECT_STREQ(CommonConfig.LineNo, "oldline");
         }},
        {"texts cut to their fields",
         "ComPort=1\nSNLength=2\nSoftwareVersion=S\nLineNo=L\nMFGID=" + std::string(100, 'M') +
             "\nGPIBCardNo=3\nGPIB_Address=4\nSNPrefix=" + std::string(20, 'P') +
             "\nServerName=N\nUserID=U\nPassword=" + std::string(15, 'w') + "\n",
         [] {
             // These texts are cut to their fields without a word: 100 letters leave 71, and 20
             // leave 15. The password has exactly the 15 characters its field can hold, so it
             // comes through whole.
             EXPECT_EQ(std::string(CommonConfig.MFGID), std::string(71, 'M'));
             EXPECT_EQ(std::string(ProdInfo.SNPrefix), std::string(15, 'P'));
             EXPECT_EQ(std::string(password), std::string(15, 'w'));
         }},
        {"a value just inside the line limit", "ComPort=1\nSNLength=2\nSoftwareVersion=" + blanks249.substr(7) + "IN\n",
         [] { EXPECT_STREQ(ProdInfo.SoftwareVersion, "I"); }},
        {"a value beyond the line limit", "ComPort=1\nSNLength=2\nSoftwareVersion=" + blanks250 + "OUT\n",
         [] { EXPECT_STREQ(ProdInfo.SoftwareVersion, "old"); }},
    };
    for (const auto& c : cases) {
        // The reset also clears ProjectDir and the product name as far as this test relies on
        // them, so both are set again before the fields get the old values that the checks look
        // for.
        ResetSettings();
        ProjectDir = station.Dir();
        CopyField(CurrentProductName, "DEMO");
        config.ComPort = -1;
        ProdInfo.SNLength = -1;
        CopyField(ProdInfo.SoftwareVersion, "old");
        CopyField(CommonConfig.LineNo, "oldline");
        CopyField(UserID, "old");
        CopyField(password, "oldpw");
        WriteTextFile(station.ProductFile(), c.file);
        ConfigFileRead();
        SCOPED_TRACE(c.what);
        c.check();
    }
    // None of the rows above shows a box: lines out of place, absent lines and cut texts are
    // passed over silently, unlike a number line whose value is no number.
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(StationFilesTest, MissingProductFileChangesNothing)
{
    // No folder or file exists for this name, so the read has to report that and leave the fields
    // alone.
    CopyField(CurrentProductName, "NOPE");
    config.ComPort = 3;
    ConfigFileRead();
    EXPECT_EQ(config.ComPort, 3);
    EXPECT_EQ(messages.Messages(), (std::vector<Message>{{"Waining", "The config file does not exist!"}}));
}

TEST_F(StationFilesTest, PanelValuesAreWrittenAndReadBack)
{
    // The panel has no value for the user, so the UserID line is written from this global.
    CopyField(UserID, "station");
    ASSERT_EQ(ConfigFileWrite(PanelValues("DEMO")), 1);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_STREQ(ProdInfo.ProjectName, "DEMO");
    const std::string text = ReadTextFile(station.ProductFile());
    // The comparison stops before the password, whose sealed form differs at each write.
    EXPECT_EQ(text.substr(0, text.find("Password=")),
              "ComPort=7\nSNLength=18\nSoftwareVersion=V1.0 beta\nLineNo=L02\nMFGID=MF9\nGPIBCardNo=1\n"
              "GPIB_Address=9\nSNPrefix=PX\nServerName=dbhost\nUserID=station\n");
    EXPECT_EQ(ReadTextFile(station.StationFile()), "CurrentProductName=DEMO\n");
    // The input mode goes to the system settings file through the INI writer and not into the
    // eleven lines, which is why it is looked up there.
    EXPECT_EQ(IniReadString(station.SystemFile(), "DEMO", "AutoAllocateMEID"), "1");

    // Clearing the settings stands in for a restart: what is found below can only have come from
    // the files.
    ResetSettings();
    ProjectDir = station.Dir();
    CopyField(CurrentProductName, "DEMO");
    ConfigFileRead();
    EXPECT_STREQ(ProdInfo.SoftwareVersion, "V1.0");
    EXPECT_EQ(config.ComPort, 7);
    EXPECT_EQ(ReadSystemConfigFile(), 1);
    EXPECT_EQ(ProdInfo.AutoAllocateMEID, 1);
}

TEST_F(StationFilesTest, ProductWithoutSystemFileGetsOneHoldingTheInputMode)
{
    // Only the folder is made. The write then creates the files in it, and the system settings
    // file gets nothing but the product's section with the input mode.
    std::filesystem::create_directories(station.Dir() + "/config/NEW");
    ASSERT_EQ(ConfigFileWrite(PanelValues("NEW")), 1);
    EXPECT_EQ(ReadTextFile(station.Dir() + "/config/NEW/NEW_system.ini"), "[NEW]\nAutoAllocateMEID=1\n");
    // The first required key is GPIB_control in [Common]. The new file holds only [NEW], so the
    // read ends there with 0 although the input mode is present.
    EXPECT_EQ(ReadSystemConfigFile(), 0);
}

TEST_F(StationFilesTest, LineBreaksInPanelValuesCannotAddLines)
{
    ConfigPanelValues values = PanelValues("DEMO");
    // Written whole, this would add a twelfth line and push each later line out of the position it
    // is read by.
    values.LineNo = "L1\nComPort=9";
    ASSERT_EQ(ConfigFileWrite(values), 1);
    const std::string text = ReadTextFile(station.ProductFile());
    // Eleven line feeds mean eleven lines: the value was cut at its line break, leaving LineNo=L1.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
    EXPECT_NE(text.find("\nLineNo=L1\n"), std::string::npos);
}

TEST_F(StationFilesTest, ProductNameThatCannotNameAFolderWritesNothing)
{
    // The product name becomes part of a path, so an empty name, "..", and names with a slash are
    // refused before anything is written, the station file included.
    for (const char* name : {"", "..", "../evil", "a/b"}) {
        const std::string before = ReadTextFile(station.StationFile());
        EXPECT_EQ(ConfigFileWrite(PanelValues(name)), 0) << name;
        EXPECT_EQ(ReadTextFile(station.StationFile()), before) << name;
        // back() on an empty vector is undefined, so the test stops here if no box was shown.
        ASSERT_FALSE(messages.Messages().empty());
        EXPECT_EQ(messages.Messages().back().title, "Warning");
    }
    EXPECT_FALSE(FileExists(folder.Path() + "/evil"));
    EXPECT_STREQ(CurrentProductName, "");
}

TEST_F(StationFilesTest, MissingProductFolderLeavesTheStationFile)
{
    const std::string before = ReadTextFile(station.StationFile());
    // No folder exists for this product, and a write does not make one; creating it is left to
    // whoever sets up the product.
    EXPECT_EQ(ConfigFileWrite(PanelValues("GONE")), 0);
    EXPECT_EQ(messages.Messages(), (std::vector<Message>{{"Warning", "The config file can not create!"}}));
    EXPECT_EQ(ReadTextFile(station.StationFile()), before) << "cfg.cfg is written once the product reads back";
}

TEST_F(StationFilesTest, PasswordIsNeverWrittenInTheClearAndReadsBack)
{
    // The panel values carry no new password, so the write has to take this one from the global,
    // seal it and put the result on the password line.
    CopyField(password, "s3cretPw");
    ASSERT_EQ(ConfigFileWrite(PanelValues("DEMO")), 1);
    const std::string line = PasswordLine();
    EXPECT_TRUE(line.starts_with("Password=" + std::string(kPasswordPrefix))) << line;
    // A text of this file is read up to its first blank, so a blank inside the sealed form would
    // cut it and it could no longer be opened.
    EXPECT_EQ(line.find(' '), std::string::npos);
    // The whole file is searched and not only the password line, so the password may not turn up
    // elsewhere either.
    EXPECT_EQ(ReadTextFile(station.ProductFile()).find("s3cretPw"), std::string::npos);

    // Emptied so that the password must come out of the file again.
    CopyField(password, "");
    ConfigFileRead();
    EXPECT_STREQ(password, "s3cretPw");

    // The first write created the key, since the temporary home had none. Both the key and its
    // folder must be closed to other users; the mask 0777 drops the file type from st_mode.
    struct stat key {};
    ASSERT_EQ(::stat(PasswordKeyPath().c_str(), &key), 0);
    EXPECT_EQ(PasswordKeyPath(), folder.Path() + "/home/.config/meid-station/password.key");
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    struct stat keyFolder {};
    ASSERT_EQ(::stat((folder.Path() + "/home/.config/meid-station").c_str(), &keyFolder), 0);
    EXPECT_EQ(keyFolder.st_mode & 0777, 0700u);
}

// A password longer than the station keeps would log in cut, as a wrong password or as
// another: refused whole, from the file (sealed or not) and from the panel, naming the
// field and never the password.
TEST_F(StationFilesTest, PasswordLongerThanTheStationKeepsIsRefusedNotCut)
{
    CopyField(CurrentProductName, "DEMO");
    // 15 characters is the most the field holds and the text below has 16, so the two lie directly
    // on either side of the limit.
    const std::string longest(15, 'p');
    const std::string longer = "0123456789abcdef";
    // Sealed directly, because ConfigFileWrite refuses a password of this length and so could not
    // produce such a file. ProtectPassword itself sets no such limit.
    const std::optional<std::string> sealed = ProtectPassword(longer);
    ASSERT_TRUE(sealed);
    for (const std::string& stored : {longer, *sealed}) {
        SCOPED_TRACE(stored);
        // An acceptable file is read first in each round so that the field holds "pw", and a
        // refused read can be seen to leave it there.
        WriteTextFile(station.ProductFile(), kFullProductFile);
        CopyField(password, "");
        ASSERT_TRUE(ConfigFileRead());
        const std::size_t seen = messages.Messages().size();
        EXPECT_STREQ(password, "pw");
        std::string text = kFullProductFile;
        // 11 is the length of "Password=pw", 9 for the key with its equals sign and 2 for the
        // value.
        text.replace(text.find("Password=pw"), 11, "Password=" + stored);
        WriteTextFile(station.ProductFile(), text);
        EXPECT_FALSE(ConfigFileRead());
        EXPECT_STREQ(password, "pw") << "the field keeps what it held";
        ASSERT_EQ(messages.Messages().size(), seen + 1);
        EXPECT_EQ(messages.Messages().back(),
                  (Message{"Warning", "The Password in " + station.ProductFile() +
                                          " is longer than the 15 characters the station keeps; it is not cut. Give "
                                          "the database login a shorter password."}));
    }
    ConfigPanelValues values = PanelValues("DEMO");
    values.Password = longer;
    // The file still holds the refused password of the last round; the write below must leave even
    // that as it is.
    const std::string before = ReadTextFile(station.ProductFile());
    const std::size_t seen = messages.Messages().size();
    EXPECT_EQ(ConfigFileWrite(values), 0);
    EXPECT_EQ(ReadTextFile(station.ProductFile()), before) << "nothing written";
    EXPECT_STREQ(password, "pw");
    ASSERT_EQ(messages.Messages().size(), seen + 1);
    // The box may say which field is too long but must not show what was typed.
    EXPECT_EQ(messages.Messages().back().text.find(longer), std::string::npos);
    EXPECT_NE(messages.Messages().back().text.find("The Password typed into the configuration panel is longer"),
              std::string::npos);
    // Exactly 15 characters are accepted, so the limit itself is still allowed.
    values.Password = longest;
    EXPECT_EQ(ConfigFileWrite(values), 1);
    EXPECT_EQ(password, longest);
}

// The station's copy of the password lies in memory that a core dump leaves out.
TEST(PasswordMemory, IsLeftOutOfCoreDumps)
{
    EXPECT_TRUE(LeftOutOfCoreDumps(&password[0]));
}

TEST_F(StationFilesTest, HandEnteredPasswordWorksAndIsProtectedAtTheNextWrite)
{
    // A technician may type the password into the file in the clear: the next read takes it as it
    // stands, and the next write of the panel replaces it with its sealed form.
    CopyField(CurrentProductName, "DEMO");
    WriteTextFile(station.ProductFile(), kFullProductFile);
    ConfigFileRead();
    EXPECT_STREQ(password, "pw");
    ASSERT_EQ(ConfigFileWrite(PanelValues("DEMO")), 1);
    EXPECT_NE(PasswordLine(), "Password=pw");
    EXPECT_TRUE(PasswordLine().starts_with("Password=" + std::string(kPasswordPrefix)));
    // Emptied so that the second read has to open the sealed form, where the first took the clear
    // one.
    CopyField(password, "");
    ConfigFileRead();
    EXPECT_STREQ(password, "pw");
}

TEST_F(StationFilesTest, PasswordOfAnotherWorkstationIsKeptAsItWas)
{
    // Seals the password with the key in the first home folder. Once the home changes, that key is
    // out of reach, as it would be for a file copied from another workstation.
    CopyField(password, "s3cretPw");
    ASSERT_EQ(ConfigFileWrite(PanelValues("DEMO")), 1);
    const std::string sealed = PasswordLine();

    folder.SetHome(folder.Path() + "/other-home"); // another workstation's key
    CopyField(password, "");
    ConfigFileRead();
    // A value that cannot be opened leaves the field as it was, here empty, and shows one box that
    // does not quote the password.
    EXPECT_STREQ(password, "");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Warning");
    EXPECT_EQ(messages.Messages()[0].text.find("s3cretPw"), std::string::npos);

    // The password in memory is empty now, so writing it would destroy the sealed one. The write
    // puts the old line back unchanged, and the workstation that owns the key can still open it.
    // Sealing again would give another text each time, so equal lines prove that it was carried
    // over.
    ASSERT_EQ(ConfigFileWrite(PanelValues("DEMO")), 1);
    EXPECT_EQ(PasswordLine(), sealed);

    // The asterisk is no base64 character, so this value is damaged in its form and not merely
    // sealed with another key. It gets a box as well, the second of the test.
    WriteTextFile(station.ProductFile(), std::string(kFullProductFile)
                                             .replace(std::string(kFullProductFile).find("Password=pw"), 11,
                                                      "Password=" + std::string(kPasswordPrefix) + "not*base64"));
    ConfigFileRead();
    EXPECT_EQ(messages.Messages().size(), 2u);
}

// A password that could not be opened is kept only while the panel gives no new one. Here a new
// one is typed, so it replaces the old line and is sealed with a key in the new home folder.
TEST_F(StationFilesTest, NewPasswordFromThePanelReplacesOneThatCouldNotBeRead)
{
    CopyField(password, "s3cretPw");
    ASSERT_EQ(ConfigFileWrite(PanelValues("DEMO")), 1);
    folder.SetHome(folder.Path() + "/other-home");
    ConfigFileRead();

    ConfigPanelValues values = PanelValues("DEMO");
    // The break and what follows it must not reach the file as a line of their own; the password
    // ends before it, at 14 characters.
    values.Password = "n3wPassword-15\nUserID=x";
    ASSERT_EQ(ConfigFileWrite(values), 1);
    EXPECT_STREQ(password, "n3wPassword-15");
    const std::string text = ReadTextFile(station.ProductFile());
    // Checks that neither the new password in the clear nor the text behind its line break was
    // written.
    EXPECT_EQ(text.find("n3w"), std::string::npos) << text;
    EXPECT_EQ(text.find("UserID=x"), std::string::npos) << text;
    CopyField(password, "");
    ConfigFileRead();
    EXPECT_STREQ(password, "n3wPassword-15");
}

TEST_F(StationFilesTest, KeyOpenToOthersIsRefusedAndNothingIsWrittenInTheClear)
{
    CopyField(password, "first");
    ASSERT_EQ(ConfigFileWrite(PanelValues("DEMO")), 1);
    const std::string before = ReadTextFile(station.ProductFile());
    ::chmod(PasswordKeyPath().c_str(), 0644);

    CopyField(password, "second");
    ConfigPanelValues values = PanelValues("DEMO");
    // A changed port makes any rewrite of the file visible, even one that kept the password line.
    values.ComPort = 11;
    ConfigFileWrite(values);
    // When the password cannot be sealed the whole write is given up. Neither the new port nor a
    // clear password reaches the file.
    EXPECT_EQ(ReadTextFile(station.ProductFile()), before);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Warning");
    // The box names the key file, so the technician knows which file to correct.
    EXPECT_NE(messages.Messages()[0].text.find(PasswordKeyPath()), std::string::npos);
    EXPECT_EQ(ReadTextFile(station.StationFile()), "CurrentProductName=DEMO\n");
}

// Sealing replaces one value in place, so the file is made awkward on purpose: a byte order mark,
// CRLF endings, a word behind the password, a line after the eleventh and a mode of its own. Apart
// from the password line it has to come through unchanged.
TEST_F(StationFilesTest, ClearPasswordIsSealedKeepingTheRestOfTheFile)
{
    CopyField(CurrentProductName, "DEMO");
    const std::string typed(20, 'w'); // longer than the field: sealed as typed, refused when read
    std::string file = "\xEF\xBB\xBF" + std::string(kFullProductFile);
    file.replace(file.find("Password=pw"), 11, "Password=" + typed + " note");
    // Turns each line feed into CRLF. After the insertion at `at` the line feed stands at at + 1,
    // so the search goes on from at + 2; starting any earlier would find the same one again and
    // never end.
    for (std::size_t at = file.find('\n'); at != std::string::npos; at = file.find('\n', at + 2)) file.insert(at, "\r");
    file += "extra line\r\n";
    WriteTextFile(station.ProductFile(), file);
    ::chmod(station.ProductFile().c_str(), 0640);

    SealClearPassword();
    const std::string sealed = ReadTextFile(station.ProductFile());
    EXPECT_EQ(sealed.find(typed), std::string::npos);
    const std::size_t at = file.find("Password=");
    EXPECT_EQ(sealed.substr(0, at), file.substr(0, at));
    EXPECT_TRUE(sealed.ends_with("\r\nextra line\r\n"));
    // Takes what stands between "Password=" (9 characters) and the carriage return. It must open
    // to the 20 letters alone, without the word that stood behind them.
    const std::string value = sealed.substr(at + 9, sealed.find('\r', at) - at - 9);
    std::string clear;
    EXPECT_EQ(RevealPassword(value, clear), StoredPassword::Opened);
    EXPECT_EQ(clear, typed);
    struct stat info {};
    // The file had mode 0640 before sealing and must not come out of it more open or more closed.
    ASSERT_EQ(::stat(station.ProductFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // Sealing accepts the 20 letters but the field holds 15, so the limit shows only when the file
    // is read: the read fails and the password stays empty.
    EXPECT_FALSE(ConfigFileRead());
    EXPECT_EQ(std::string(password), "");
    SealClearPassword();
    EXPECT_EQ(ReadTextFile(station.ProductFile()), sealed) << "a sealed password stays as it is";
    // The one box comes from the read; neither of the two sealing calls adds one.
    EXPECT_EQ(messages.Messages().size(), 1u) << "the password does not fit";

    // Here the password stands on the second line. Lines count by position, so sealing leaves it
    // alone just as a read would.
    WriteTextFile(station.ProductFile(), "ComPort=4\nPassword=pw\n");
    SealClearPassword();
    EXPECT_EQ(ReadTextFile(station.ProductFile()), "ComPort=4\nPassword=pw\n")
        << "only the eleventh line is the password";
}

TEST_F(StationFilesTest, PasswordThatCannotBeSealedStaysAndSaysWhy)
{
    CopyField(CurrentProductName, "DEMO");
    CopyField(password, "first");
    // This write is there to create the key, which is then opened to others so that sealing has to
    // refuse it.
    ASSERT_EQ(ConfigFileWrite(PanelValues("DEMO")), 1);
    ::chmod(PasswordKeyPath().c_str(), 0644);
    // Puts a clear password back in place of the one just sealed, giving SealClearPassword
    // something to do.
    WriteTextFile(station.ProductFile(), kFullProductFile);
    SealClearPassword();
    // A password that cannot be sealed stays in the clear, so the station can still log in, and
    // the box tells what stopped the sealing.
    EXPECT_EQ(ReadTextFile(station.ProductFile()), kFullProductFile);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Warning");
    EXPECT_NE(messages.Messages()[0].text.find(PasswordKeyPath() + " is open to other users"), std::string::npos)
        << messages.Messages()[0].text;
}

TEST_F(StationFilesTest, RefusedKeyFileIsNamedWithItsReason)
{
    CopyField(CurrentProductName, "DEMO");
    CopyField(password, "s3cretPw");
    ASSERT_EQ(ConfigFileWrite(PanelValues("DEMO")), 1);
    const std::string key = PasswordKeyPath();
    // The bytes of a working key. Each row starts from them, so only what the row spoils can be
    // the reason for the refusal.
    const std::string good = ReadTextFile(key);
    const struct {
        const char* what;
        std::function<void()> spoil;
        // The words that follow the key's path in the box.
        const char* reason;
    } cases[] = {
        {"open to others", [&] { ::chmod(key.c_str(), 0640); }, " is open to other users"},
        {"a symbolic link",
         [&] {
             // The link leads to a good key with the proper mode, so the link itself is the only
             // thing left to refuse.
             WriteTextFile(key + ".real", good);
             ::chmod((key + ".real").c_str(), 0600);
             std::filesystem::remove(key);
             std::filesystem::create_symlink(key + ".real", key);
         },
         " is a symbolic link"},
        {"wrong size", [&] { WriteTextFile(key, good + "x"); }, " does not have the size of a key"},
        {"another owner", [&] { ::chown(key.c_str(), ::geteuid() + 1, ::getegid()); }, " belongs to another user"},
        {"a FIFO",
         [&] {
             // A FIFO can make a plain open wait for the other end, so the key's file type has to
             // be found out without hanging the station.
             std::filesystem::remove(key);
             ::mkfifo(key.c_str(), 0600);
         },
         " is not a regular file"},
        {"missing", [&] { std::filesystem::remove(key); }, " here, so it was protected on another workstation"},
    };
    for (const auto& c : cases) {
        if (std::string_view(c.what) == "another owner" && ::geteuid() != 0) continue; // only root gives files away
        std::filesystem::remove(key + ".real");
        // The old entry has to go before the key is written anew: writing through the link of an
        // earlier row would change its target, and opening a FIFO that has no reader would block.
        std::filesystem::remove(key);
        WriteTextFile(key, good);
        ::chmod(key.c_str(), 0600);
        c.spoil();
        const std::size_t before = messages.Messages().size();
        // The product file was sealed with the good key before the loop and is not changed by it,
        // so each row asks for the same password to be opened.
        ConfigFileRead();
        ASSERT_EQ(messages.Messages().size(), before + 1) << c.what;
        const std::string& text = messages.Messages().back().text;
        EXPECT_NE(text.find(key + c.reason), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(text.find("s3cretPw"), std::string::npos);
    }
}

TEST_F(StationFilesTest, PrefixAloneIsADamagedValue)
{
    CopyField(CurrentProductName, "DEMO");
    std::string file = kFullProductFile;
    // The prefix marks a sealed value but nothing follows it, so it must be reported as damaged
    // and not taken for a password in the clear.
    file.replace(file.find("Password=pw"), 11, "Password=" + std::string(kPasswordPrefix));
    WriteTextFile(station.ProductFile(), file);
    ConfigFileRead();
    EXPECT_STREQ(password, "");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_NE(messages.Messages()[0].text.find("damaged"), std::string::npos) << messages.Messages()[0].text;
    std::string clear = "kept";
    EXPECT_EQ(RevealPassword(kPasswordPrefix, clear), StoredPassword::Unreadable);
    // An unreadable value leaves the output string alone, so a caller does not lose the password
    // it already holds.
    EXPECT_EQ(clear, "kept");
}

TEST(PasswordProtection, EmptyAndClearValues)
{
    // The temporary folder brings its own home, so the key made here does not land in the home of
    // whoever runs the tests.
    TempFolder folder;
    const auto sealed = ProtectPassword("");
    ASSERT_TRUE(sealed);
    // Starts filled, so that the empty result must have been put there by opening the sealed
    // value.
    std::string clear = "x";
    EXPECT_EQ(RevealPassword(*sealed, clear), StoredPassword::Opened);
    EXPECT_EQ(clear, "");
    EXPECT_NE(ProtectPassword("same"), ProtectPassword("same")); // a fresh nonce each time
    // A value without the prefix is handed back as it is and reported as Clear, which is how a
    // password typed into the file by hand is recognised.
    EXPECT_EQ(RevealPassword("typed", clear), StoredPassword::Clear);
    EXPECT_EQ(clear, "typed");
}

TEST(PasswordProtection, KeyLiesInTheUsersConfigurationFolder)
{
    TempFolder folder;
    // Copied into a string at once, because the pointer getenv returns may no longer hold after a
    // later change of the environment.
    const std::string home = std::getenv("HOME");
    EXPECT_EQ(PasswordKeyPath(), home + "/.config/meid-station/password.key");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(PasswordKeyPath(), home + "/.config/meid-station/password.key") << "a relative one is ignored";
    ::setenv("XDG_CONFIG_HOME", (folder / "xdg").c_str(), 1);
    // The folder named by the variable is made by the test; the folder for the station and the key
    // inside it are left for ProtectPassword to create.
    ASSERT_TRUE(std::filesystem::create_directory(folder / "xdg"));
    EXPECT_EQ(PasswordKeyPath(), folder / "xdg/meid-station/password.key");
    const auto sealed = ProtectPassword("pw");
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "xdg/meid-station/password.key"));
    // With the variable set to an absolute folder, the key goes there and nothing is left in the
    // home folder.
    EXPECT_FALSE(std::filesystem::exists(home + "/.config/meid-station"));
    std::string clear;
    EXPECT_EQ(RevealPassword(*sealed, clear), StoredPassword::Opened);
    EXPECT_EQ(clear, "pw");
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(StationFilesTest, ServerNameThatDoesNotFitIsRefusedNotCut)
{
    CopyField(CurrentProductName, "DEMO");
    // "sqlite:/srv/meid/" has 17 characters, and the rest fills the name to exactly 35, the most
    // the field holds. The longer one has 41. Cut to 35 it would name another database file, so it
    // is refused whole.
    const std::string fits = "sqlite:/srv/meid/" + std::string(35 - 17, 'd');
    const std::string longer = "sqlite:/var/lib/meid/line-3/production.db";
    WriteTextFile(station.ProductFile(), "ComPort=4\nSNLength=16\nSoftwareVersion=S\nLineNo=L\nMFGID=M\n"
                                         "GPIBCardNo=1\nGPIB_Address=5\nSNPrefix=P\nServerName=" +
                                             fits + "\n");
    EXPECT_TRUE(ConfigFileRead());
    EXPECT_EQ(ProdInfo.ServerName, fits);

    // The port changes from 4 to 7 so that the second read can be told from the first.
    WriteTextFile(station.ProductFile(), "ComPort=7\nSNLength=16\nSoftwareVersion=S\nLineNo=L\nMFGID=M\n"
                                         "GPIBCardNo=1\nGPIB_Address=5\nSNPrefix=P\nServerName=" +
                                             longer + "\n");
    EXPECT_FALSE(ConfigFileRead());
    // The field keeps the name from the first read and not the first 35 characters of the new one.
    EXPECT_EQ(ProdInfo.ServerName, fits);
    EXPECT_EQ(config.ComPort, 7) << "the other lines are read";
    EXPECT_EQ(messages.Messages(), (std::vector<Message>{{"Warning", "ServerName in " + station.ProductFile() +
                                                                         " is longer than the 35 characters it can "
                                                                         "hold: \"" +
                                                                         longer + "\"."}}));
}

TEST_F(StationFilesTest, DamagedFilesAreRefusedAndNotRewritten)
{
    ListProducts({"ALPHA", "DEMO"});
    // The length is given because the constructor would otherwise stop at the first NUL: 19
    // characters for the key and its equals sign, 4 for DEMO, 3 NULs and 2 for the line end make
    // 28.
    const std::string stationFile("CurrentProductName=DEMO\0\0\0\r\n", 28);
    // Offset 8 is the 4 of "ComPort=4". Offset 115 is the first letter of "db1": the eight lines
    // before take 104 bytes and "ServerName=" 11. The last row opens with the UTF-16 byte order
    // mark and holds NULs as well, yet must be named as Unicode, which tells the technician what
    // to do.
    const struct {
        const char* what;
        std::string file;
        const char* says;
    } cases[] = {
        {"a NUL byte in a number line", std::string(kFullProductFile).replace(8, 1, std::string("\0", 1)),
         "is damaged: line 1 holds a NUL byte"},
        {"a NUL byte cutting the server name", std::string(kFullProductFile).replace(115, 1, std::string("\0", 1)),
         "is damaged: line 9 holds a NUL byte"},
        {"zeroed blocks", std::string(512, '\0'), "is damaged: line 1 holds a NUL byte"},
        {"saved as Unicode",
         std::string("\xFF\xFE"
                     "C\0o\0m\0",
                     8),
         "is saved as UTF-16 (Unicode): save it as UTF-8 or ANSI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CopyField(CurrentProductName, "DEMO");
        WriteTextFile(station.ProductFile(), c.file);
        config.ComPort = -1;
        CopyField(ProdInfo.ServerName, "old");
        EXPECT_FALSE(ConfigFileRead());
        EXPECT_EQ(config.ComPort, -1);
        EXPECT_STREQ(ProdInfo.ServerName, "old");
        // Sealing rewrites the file, so it has to refuse a damaged one just as the read does. In
        // the first two rows the password line is intact and in the clear, and would otherwise be
        // sealed.
        SealClearPassword();
        EXPECT_EQ(ReadTextFile(station.ProductFile()), c.file);
        ASSERT_FALSE(messages.Messages().empty());
        EXPECT_EQ(messages.Messages().back(),
                  (Message{"Warning", station.ProductFile() + " " + c.says + "; it is not read."}));
    }

    // Read as a C string, this line would give DEMO, which is a listed product. The file is
    // refused all the same.
    WriteTextFile(station.StationFile(), stationFile);
    CopyField(CurrentProductName, "");
    CFG_FileRead();
    // A damaged station file is not treated like an unknown product: there is no fallback to
    // ALPHA, and the file is not rewritten, so its bytes remain for someone to look at.
    EXPECT_STREQ(CurrentProductName, "");
    EXPECT_EQ(ReadTextFile(station.StationFile()), stationFile);
    EXPECT_EQ(messages.Messages().back(),
              (Message{"Waining", "The config file cfg.cfg is damaged: line 1 holds a NUL byte; it is not read!"}));
}
