// ReadSystemConfigFile: the keys in their order, the conversions, the end of the read at
// the first missing key, and the optional keys of this platform.
#include "system_config.h"

#include "settings.h"
#include "test_support.h"
#include "text_fields.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {
// Each test sets keys on a station folder in a temporary directory, writes them out as an ini
// file, runs the real reader on it, and then checks the global settings and the recorded message
// boxes. GoogleTest builds a new fixture for each test, but ProdInfo, CommonConfig, Workstation
// and fixtureParameters are globals that outlive it, so they are reset both before and after.
// Fields are often loaded with an odd value such as 77 before the read, so that an untouched field
// can be told from a written one.
class SystemConfigTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The reset has to come first: it also clears the project folder and product name, from
        // which the reader builds the path of the ini file.
        ResetSettings();
        ProjectDir = folder.Path() + "/station";
        CopyField(CurrentProductName, "DEMO");
    }
    void TearDown() override { ResetSettings(); }

    // Reads the file after writing the station's keys; values set before the read
    // that a failing read must leave alone.
    int Read()
    {
        // Every call rewrites the file from the station's keys, so text added to the file by hand
        // would be lost. Tests that edit the file itself call ReadSystemConfigFile directly.
        station.WriteSystemFile();
        return ReadSystemConfigFile();
    }

    // Must stay declared ahead of station, whose initializer uses its path; members are built in
    // the order of declaration.
    TempFolder folder;
    StationFolder station{folder.Path() + "/station"};
    MessageRecorder messages;
};
} // namespace

TEST_F(SystemConfigTest, ReadsEveryKeyAndFillsSlotZero)
{
    station.SetCommon("GPIB_control", "1");
    station.Set("SNType", "Davrel_SN");
    station.Set("Language", "CHINESE");
    // Starts at 1 because CHINESE converts to 0, which a freshly reset field could hold without
    // any conversion.
    ProdInfo.Language = 1;
    // These two values don't come from the file. They are put in CommonConfig beforehand to show
    // that a complete read copies them into fixture slot 0 and leaves slot 1 at zero.
    CommonConfig.GPIBCardNo = 2;
    CommonConfig.GPIB_Address = 7;
    ASSERT_EQ(Read(), 1);
    EXPECT_EQ(SystemConfigFileName, station.SystemFile());
    EXPECT_EQ(CommonConfig.GPIB_control, 1);
    EXPECT_STREQ(ProdInfo.ModelName, "DEMO-1");
    EXPECT_EQ(ProdInfo.SNType, 3);
    EXPECT_EQ(ProdInfo.MEIDlenth, 14);
    EXPECT_EQ(ProdInfo.StationNo, 3);
    EXPECT_EQ(ProdInfo.OffCurrentHighlimit, 200);
    EXPECT_EQ(ProdInfo.PowerOnCurrentHighLimit, 300);
    EXPECT_EQ(ProdInfo.VChargeCurr_Highlimit, 900);
    EXPECT_EQ(ProdInfo.Language, 0);
    EXPECT_EQ(fixtureParameters[0].GPIBCardNo, 2);
    EXPECT_EQ(fixtureParameters[0].GPIB_Address, 7);
    EXPECT_EQ(fixtureParameters[1].GPIBCardNo, 0);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(SystemConfigTest, MissingFileShowsItsPathAndChangesNothing)
{
    // No ini file exists for this product. The name appears twice in the path, once as the folder
    // and once as the prefix of the file name.
    CopyField(CurrentProductName, "NOPE");
    ProdInfo.MEIDlenth = 99;
    EXPECT_EQ(ReadSystemConfigFile(), 0);
    const std::string path = ProjectDir + "/config/NOPE/NOPE_system.ini";
    EXPECT_EQ(messages.Messages(), (std::vector<Message>{{"System Config File", "Can not find " + path + " file.\n"}}));
    EXPECT_EQ(ProdInfo.MEIDlenth, 99);
}

TEST_F(SystemConfigTest, MissingKeyEndsTheReadThere)
{
    // Keys are read in a fixed order and each is stored as it is reached. RTCTest, just ahead of
    // the gap, therefore keeps its new value 5, while the fields behind it keep 77.
    station.Remove("ConnectServer");
    station.Set("RTCTest", "5");
    ProdInfo.ConnectServer = 77;
    ProdInfo.Language = 77;
    ProdInfo.AutoBackupData = 77;
    CommonConfig.GPIBCardNo = 2;
    EXPECT_EQ(Read(), 0);
    EXPECT_EQ(ProdInfo.RTCTest, 5); // the last key before it
    EXPECT_EQ(ProdInfo.ConnectServer, 77);
    EXPECT_EQ(ProdInfo.Language, 77);
    EXPECT_EQ(ProdInfo.AutoBackupData, 77);
    // Slot 0 is filled after the point where the read ended, so the 2 in CommonConfig never
    // reaches it. A missing key gives result 0 without a message box.
    EXPECT_EQ(fixtureParameters[0].GPIBCardNo, 0);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(SystemConfigTest, EmptyValueAndKeyInTheWrongSectionFail)
{
    // An empty value counts as a missing key. MEIDlenth comes earlier in the order and is stored
    // as 14; AutoAllocateMEID comes later and keeps its 5.
    station.Set("StationNo", "");
    ProdInfo.AutoAllocateMEID = 5;
    EXPECT_EQ(Read(), 0);
    EXPECT_EQ(ProdInfo.MEIDlenth, 14);
    EXPECT_EQ(ProdInfo.AutoAllocateMEID, 5);

    // The first half has already filled ModelName, so the settings are cleared to let the last
    // check see whether this read stored it. The reset takes the folder and product name with it,
    // hence the two lines that set them again.
    ResetSettings();
    ProjectDir = station.Dir();
    CopyField(CurrentProductName, "DEMO");
    // Repairs the key emptied above, so that the misplaced GPIB_control is the sole reason for the
    // failure.
    station.Set("StationNo", "3");
    // The key moves from the Common section to the product's own, where the reader doesn't look
    // for it. GPIB_control is read ahead of ModelName, which therefore stays empty.
    station.Remove("GPIB_control");
    station.Set("GPIB_control", "1");
    EXPECT_EQ(Read(), 0);
    EXPECT_STREQ(ProdInfo.ModelName, "");
}

TEST_F(SystemConfigTest, Conversions)
{
    // Words must match exactly, including case: "hex" and "english" leave the field at its earlier
    // 9, yet the read still succeeds. Numbers are taken from the leading digits, so "15abc" gives
    // 15 and " 9" gives 9, and a value too large for an int becomes INT_MAX.
    const struct {
        const char* key;
        const char* value;
        int* field;
        int before;
        int after;
    } cases[] = {
        {"SNType", "HEXADECIMAL", &ProdInfo.SNType, 9, 1},
        {"SNType", "hex", &ProdInfo.SNType, 9, 9},
        {"SNType", "DEC", &ProdInfo.SNType, 9, 0},
        {"SNType", "ASCII", &ProdInfo.SNType, 9, 2},
        {"SNType", "Davrel", &ProdInfo.SNType, 9, 9},
        {"Language", "english", &ProdInfo.Language, 9, 9},
        {"Language", "ENGLISH", &ProdInfo.Language, 9, 1},
        {"MEIDlenth", "15abc", &ProdInfo.MEIDlenth, 9, 15},
        {"StationNo", " 9", &ProdInfo.StationNo, 5, 9}, // the cycle counts it as 8
        {"PowerOn_Delay_Time", "60", &ProdInfo.PowerOn_Delay_Time, 9, 60},
        {"PowerOn_Press_Time", "0", &ProdInfo.PowerOn_Press_Time, 9, 0},
        {"OffCurrentHighlimit", "99999999999", &ProdInfo.OffCurrentHighlimit, 9, INT_MAX},
        {"OffCurrentLowlimit", "-5", &ProdInfo.OffCurrentLowlimit, 9, -5},
    };
    for (const auto& c : cases) {
        // Assigning a new StationFolder puts back the default keys, so a key changed by one case
        // doesn't carry over into the next.
        StationFolder fresh(station.Dir());
        station = fresh;
        station.Set(c.key, c.value);
        *c.field = c.before;
        EXPECT_EQ(Read(), 1) << c.key << "=" << c.value;
        EXPECT_EQ(*c.field, c.after) << c.key << "=" << c.value;
    }
}

TEST_F(SystemConfigTest, UnusableNumbersFailTheReadNamingKeyAndFile)
{
    // A number fails either because no digits can be taken from it or because it lies outside the
    // key's range. The delay of 99999999999 is in the second group: it is reported as outside 0 to
    // 60 seconds, not as something other than a number.
    const struct {
        const char* key;
        const char* value;
        int* field;
        const char* says;
    } cases[] = {
        {"StationNo", "two", &ProdInfo.StationNo, "must be a number"},
        {"VersionControl", "yes", &ProdInfo.VersionControl, "must be a number"},
        {"OffCurrentLowlimit", "abc", &ProdInfo.OffCurrentLowlimit, "must be a number"},
        {"MEIDlenth", "abc", &ProdInfo.MEIDlenth, "must be a number"},
        {"AutoBackupData", "-", &ProdInfo.AutoBackupData, "must be a number"},
        {"StationNo", "0", &ProdInfo.StationNo, "position in the line, 1 to 8"},
        {"StationNo", " -3", &ProdInfo.StationNo, "position in the line, 1 to 8"},
        {"PowerOn_Delay_Time", "99999999999", &ProdInfo.PowerOn_Delay_Time, "0 to 60 seconds"},
        {"PowerOn_Press_Time", "61", &ProdInfo.PowerOn_Press_Time, "0 to 60 seconds"},
        {"PowerOn_Press_Time", "-1", &ProdInfo.PowerOn_Press_Time, "0 to 60 seconds"},
        {"AutoAllocateMEID", "2", &ProdInfo.AutoAllocateMEID, "must be 0 (the MEID scanned or typed) or 1"},
        {"AutoAllocateMEID", "-1", &ProdInfo.AutoAllocateMEID, "must be 0 (the MEID scanned or typed) or 1"},
    };
    for (const auto& c : cases) {
        // Without fresh keys, the first case's StationNo of "two" would stay in the file and end
        // the later reads too.
        StationFolder fresh(station.Dir());
        station = fresh;
        station.Set(c.key, c.value);
        *c.field = 77;
        // AutoBackupData is the last key in the order, so finding 77 here afterwards shows that
        // nothing behind the unusable key was read.
        ProdInfo.AutoBackupData = 77;
        // The recorder keeps the boxes of earlier cases, so each case checks for exactly one more
        // than before.
        const std::size_t before = messages.Messages().size();
        EXPECT_EQ(Read(), 0) << c.key << "=" << c.value;
        EXPECT_EQ(*c.field, 77) << c.key << "=" << c.value;
        EXPECT_EQ(ProdInfo.AutoBackupData, 77) << "the read ends at the unusable key";
        // Has to be an ASSERT: back() on an empty vector is undefined behaviour.
        ASSERT_EQ(messages.Messages().size(), before + 1) << c.key << "=" << c.value;
        const Message& box = messages.Messages().back();
        EXPECT_EQ(box.title, "System Config File");
        EXPECT_TRUE(box.text.starts_with(std::string(c.key) + " in " + station.SystemFile())) << box.text;
        EXPECT_NE(box.text.find(c.says), std::string::npos) << box.text;
        // The box quotes the value without its leading blanks, so " -3" is searched for as "-3".
        EXPECT_NE(box.text.find(std::string(c.value).substr(std::string(c.value).find_first_not_of(' '))),
                  std::string::npos)
            << box.text;
    }
}

TEST_F(SystemConfigTest, ModelNameIsKeptAsWrittenAndCut)
{
    // The percent signs must come through as plain text; a name passed on as a printf format would
    // be altered or read arguments that aren't there.
    station.Set("ModelName", "A%sB%d");
    ASSERT_EQ(Read(), 1);
    EXPECT_STREQ(ProdInfo.ModelName, "A%sB%d");
    // A name that is too long is shortened without failing the read: of 40 letters, 31 are kept.
    station.Set("ModelName", std::string(40, 'M'));
    ASSERT_EQ(Read(), 1);
    EXPECT_EQ(std::string(ProdInfo.ModelName), std::string(31, 'M'));
}

TEST_F(SystemConfigTest, OptionalKeysTakeTheirDefaultsWhenAbsent)
{
    // An old value is planted to show that an absent key writes the default over it instead of
    // leaving the field alone.
    Workstation.SPC = "999999";
    station.Remove("MEIDStoreDir");
    ASSERT_EQ(Read(), 1);
    EXPECT_EQ(Workstation.DiagPortPattern, "/dev/ttyUSB%d");
    EXPECT_EQ(Workstation.MEIDStoreDir, "/var/lib/meid/store"); // the workstation's, not a login's
    EXPECT_EQ(Workstation.SPC, "000000");
    EXPECT_TRUE(messages.Messages().empty());

    // The port pattern and store folder are read from the Common section, the SPC from the
    // product's own.
    station.SetCommon("DiagPortPattern", "/dev/ttyACM%d");
    station.SetCommon("MEIDStoreDir", "/srv/meid-store");
    station.Set("SPC", "123456");
    ASSERT_EQ(Read(), 1);
    EXPECT_EQ(Workstation.DiagPortPattern, "/dev/ttyACM%d");
    EXPECT_EQ(Workstation.MEIDStoreDir, "/srv/meid-store");
    EXPECT_EQ(Workstation.SPC, "123456");
    EXPECT_TRUE(messages.Messages().empty());

    // An SPC that is no SPC is kept, unshown: the cycle refuses to send it.
    station.Set("SPC", "12a45");
    ASSERT_EQ(Read(), 1);
    EXPECT_EQ(Workstation.SPC, "12a45");
    EXPECT_TRUE(messages.Messages().empty());

    // Folder and device paths are never cut: a cut store path would be another, empty store.
    const std::string longStore = "/srv/" + std::string(120, 's') + "/store";
    // The %d stands at the very end of 127 characters, so any cut would lose it and the pattern
    // would no longer be usable.
    const std::string longPattern = "/dev/" + std::string(120, 'p') + "%d";
    station.SetCommon("MEIDStoreDir", longStore);
    station.SetCommon("DiagPortPattern", longPattern);
    ASSERT_EQ(Read(), 1);
    EXPECT_EQ(Workstation.MEIDStoreDir, longStore);
    EXPECT_EQ(Workstation.DiagPortPattern, longPattern);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(SystemConfigTest, UnusableOptionalKeysWarnAndTakeTheirDefaults)
{
    // Unlike the required keys, a bad optional key gives one warning and its default, and the read
    // goes on to return 1. A port pattern needs a full path and a single %d, a store folder needs
    // a full path, and StartKey must name one known key.
    const struct {
        bool common;
        const char* key;
        const char* value;
        // A pointer to member, applied to the global Workstation when the case is checked.
        std::string WorkstationSettings::*field;
        std::string fallback;
    } cases[] = {
        {true, "DiagPortPattern", "/dev/ttyUSB%s", &WorkstationSettings::DiagPortPattern, "/dev/ttyUSB%d"},
        {true, "DiagPortPattern", "ttyUSB%d", &WorkstationSettings::DiagPortPattern, "/dev/ttyUSB%d"},
        {true, "DiagPortPattern", "/dev/tty%d%d", &WorkstationSettings::DiagPortPattern, "/dev/ttyUSB%d"},
        {true, "DiagPortPattern", "/dev/tty%", &WorkstationSettings::DiagPortPattern, "/dev/ttyUSB%d"},
        {true, "MEIDStoreDir", "MEID", &WorkstationSettings::MEIDStoreDir, "/var/lib/meid/store"},
        {true, "StartKey", "F5 F6", &WorkstationSettings::StartKey, "F5"},
        {true, "StartKey", "FootSwitch", &WorkstationSettings::StartKey, "F5"},
    };
    for (const auto& c : cases) {
        StationFolder fresh(station.Dir());
        station = fresh;
        if (c.common) {
            station.SetCommon(c.key, c.value);
        } else {
            station.Set(c.key, c.value);
        }
        const std::size_t before = messages.Messages().size();
        EXPECT_EQ(Read(), 1) << c.value;
        EXPECT_EQ(Workstation.*c.field, c.fallback) << c.value;
        ASSERT_EQ(messages.Messages().size(), before + 1) << c.value;
        EXPECT_EQ(messages.Messages().back().title, "Warning");
        EXPECT_NE(messages.Messages().back().text.find(c.key), std::string::npos);
    }
    // In a printf pattern %% stands for a plain percent sign, so this one still holds a single %d
    // and is accepted: port 0 would be /dev/x%0. It is stored unexpanded. The station still has
    // the last case's bad StartKey, so this read warns as well, and the boxes aren't counted.
    station.SetCommon("DiagPortPattern", "/dev/x%%%d");
    EXPECT_EQ(Read(), 1);
    EXPECT_EQ(Workstation.DiagPortPattern, "/dev/x%%%d");
}

TEST_F(SystemConfigTest, StartKeyAndVerdictHold)
{
    ASSERT_EQ(Read(), 1);
    EXPECT_EQ(Workstation.StartKey, "F5");
    EXPECT_EQ(Workstation.VerdictHoldSeconds, 0);
    station.SetCommon("StartKey", "Ctrl+F9");
    station.SetCommon("VerdictHoldSeconds", "3");
    ASSERT_EQ(Read(), 1);
    EXPECT_EQ(Workstation.StartKey, "Ctrl+F9");
    EXPECT_EQ(Workstation.VerdictHoldSeconds, 3);
    EXPECT_TRUE(messages.Messages().empty());
    // A negative number, a word and a number above the accepted range each fall back to 0 with a
    // message naming the key, and the read still succeeds.
    for (const char* hold : {"-1", "soon", "7200"}) {
        station.SetCommon("VerdictHoldSeconds", hold);
        ASSERT_EQ(Read(), 1);
        EXPECT_EQ(Workstation.VerdictHoldSeconds, 0) << hold;
        ASSERT_FALSE(messages.Messages().empty());
        EXPECT_NE(messages.Messages().back().text.find("VerdictHoldSeconds"), std::string::npos);
    }
}

TEST_F(SystemConfigTest, LookupOfAnyKeyOfTheFileLastRead)
{
    // Nothing has been read in this test yet, so the lookup gives nullopt.
    EXPECT_EQ(SystemConfigValue("VISA", "GPIB0::5::0::INSTR"), std::nullopt);
    station.WriteSystemFile();
    // The section is added to the written text because it isn't among the station's keys. Its key
    // contains colons, which must not be taken as separators; the value begins after the equals
    // sign.
    WriteTextFile(station.SystemFile(),
                  ReadTextFile(station.SystemFile()) + "[VISA]\nGPIB0::5::0::INSTR=TCPIP0::127.0.0.1::5025::SOCKET\n");
    ASSERT_EQ(ReadSystemConfigFile(), 1);
    // Section names are matched without regard to case.
    EXPECT_EQ(SystemConfigValue("visa", "GPIB0::5::0::INSTR"), "TCPIP0::127.0.0.1::5025::SOCKET");
    EXPECT_EQ(SystemConfigValue("VISA", "GPIB0::6::0::INSTR"), std::nullopt);

    // A printer or instrument named past the reader's 98 bytes is given whole, not another one.
    const std::string longPrinter = "file:/srv/labels/" + std::string(120, 'l') + ".txt";
    // This opens a second [Common] section at the end of the file. The lookup finds its key there,
    // so sections of the same name count as one.
    WriteTextFile(station.SystemFile(),
                  ReadTextFile(station.SystemFile()) + "[Common]\nLabelPrinter=" + longPrinter + "\n");
    ASSERT_EQ(ReadSystemConfigFile(), 1);
    EXPECT_EQ(SystemConfigValue("Common", "LabelPrinter"), longPrinter);
}

TEST_F(SystemConfigTest, HostileFilesAreReadAsMeantOrRefusedSayingWhy)
{
    // Turns each \n into \r\n, as in a file saved by a Windows editor.
    const auto crlf = [](std::string text) {
        std::string out;
        for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    const std::string longLine(100000, 'x');
    const struct {
        const char* what;
        std::function<std::string(const std::string&)> edit; // the valid file into the hostile one
        int result;
        std::string says; // what the one box says; empty for no box
    } cases[] = {
        {"CRLF line ends", crlf, 1, ""},
        {"byte-order mark and CRLF", [&](const std::string& t) { return "\xEF\xBB\xBF" + crlf(t); }, 1, ""},
        {"an over-long comment line", [&](const std::string& t) { return ";" + longLine + "\n" + t; }, 1, ""},
        {"an over-long unknown key", [&](const std::string& t) { return t + "Extra=" + longLine + "\n"; }, 1, ""},
        {"a NUL byte", [](const std::string& t) { return t + std::string("Extra=1\0\n", 9); }, 0,
         "is damaged: line 32 holds a NUL byte; it is not read."},
        {"a zeroed file", [](const std::string& t) { return std::string(t.size(), '\0'); }, 0,
         "is damaged: line 1 holds a NUL byte; it is not read."},
        {"saved as Unicode", [](const std::string&) { return std::string("\xFF\xFE[\0C\0", 6); }, 0,
         "is saved as UTF-16 (Unicode): save it as UTF-8 or ANSI; it is not read."},
        {"a key given twice", [](const std::string& t) { return t + "StationNo=5\n"; }, 0,
         "StationNo is given 2 times in section [DEMO] of "},
        {"a key given again in a repeated section", [](const std::string& t) { return t + "[demo]\nmodelname=X\n"; }, 0,
         "ModelName is given 2 times in section [DEMO] of "},
        {"a key of Common given twice", [](const std::string& t) { return t + "[Common]\nGPIB_control=1\n"; }, 0,
         "GPIB_control is given 2 times in section [Common] of "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the valid file, since the case before left its edited text on disk.
        station.WriteSystemFile();
        WriteTextFile(station.SystemFile(), c.edit(ReadTextFile(station.SystemFile())));
        // Cleared so that StationNo 3 can only come from this read, not from an earlier case.
        ProdInfo = {};
        ProdInfo.AutoBackupData = 77;
        const std::size_t before = messages.Messages().size();
        EXPECT_EQ(ReadSystemConfigFile(), c.result);
        // Files that are odd but readable must be read to the end without a box: StationNo has its
        // value and AutoBackupData, the last key, has gone from 77 to 0.
        if (c.says.empty()) {
            EXPECT_EQ(messages.Messages().size(), before);
            EXPECT_EQ(ProdInfo.StationNo, 3);
            EXPECT_EQ(ProdInfo.AutoBackupData, 0);
            continue;
        }
        ASSERT_EQ(messages.Messages().size(), before + 1);
        EXPECT_EQ(messages.Messages().back().title, "System Config File");
        EXPECT_NE(messages.Messages().back().text.find(c.says), std::string::npos) << messages.Messages().back().text;
        EXPECT_NE(messages.Messages().back().text.find(station.SystemFile()), std::string::npos);
        EXPECT_EQ(ProdInfo.AutoBackupData, 77) << "the read stops before the last key";
    }
}
