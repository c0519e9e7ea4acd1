// The supplies through a system VISA loaded at run time: their open, reset and
// identification, the drivers' readings and a failed reset reach that library exactly as
// made.
#include "agilent.h"
#include "keithley2304.h"
#include "keithley2306.h"
#include "loaded_visa_fixture.h"
#include "message_box.h"
#include "settings.h"
#include "supply_discovery.h"
#include "supply_operations.h"

#include <string>
#include <vector>

namespace {

// Drives the supply code through a VISA library loaded at run time and compares that library's log
// of calls with the expected text. The base fixture loads the library and fills defaultRM; a test
// then opens the supply, runs drivers and reads the log. The handle, the supply type and the slot
// parameters are station globals, so TearDown resets them for the next test.
class LoaderTest : public LoadedVisaTest {
protected:
    void SetUp() override
    {
        SetMessageHandler(
            [this](const std::string& title, const std::string& text) { messages_.push_back(title + " / " + text); });
        Load(defaultRM);
    }

    void TearDown() override
    {
        LoadedVisaTest::TearDown();
        viPowerSupply[0] = VI_NULL;
        viPowerSupplyOpen[0] = 0;
        PowerSupply_type = 0;
        fixtureParameters[0] = {};
        // The handler holds a pointer to this fixture, so it must be removed before the fixture is
        // destroyed.
        SetMessageHandler({});
    }

    std::vector<std::string> messages_;
};

TEST_F(LoaderTest, OpenResetAndIdentificationReachTheLibraryAsMade)
{
    ASSERT_EQ(TS_ViOpenPowerSupply(defaultRM, &viPowerSupply[0], 0, 5, 5000.0, error), 1) << error.statusDesc;
    EXPECT_EQ(PowerSupply_type, 3);
    // Attribute 0x3FFF001A is VISA's timeout in milliseconds: 30000 covers the reset, and the
    // caller's 5000 is set before the identity is asked. In the log, "\\n" is the command's own
    // line feed spelled out, and the "\n" after it ends the log line.
    EXPECT_EQ(Log(), "viOpen GPIB0::5::0::INSTR mode=0 timeout=0\n"
                     "viSetAttribute 200 0x3FFF001A 30000\n"
                     "viPrintf 200 *RST\\n\n"
                     "viPrintf 200 *CLS\\n\n"
                     "viQueryf 200 *OPC?\\n\n"
                     "read count=99\n"
                     "viSetAttribute 200 0x3FFF001A 5000\n"
                     "viQueryf 200 *IDN?\\n\n"
                     "read count=99\n");
}

TEST_F(LoaderTest, ReadingQueriesGoWithoutLineFeed)
{
    ASSERT_EQ(TS_ViOpenPowerSupply(defaultRM, &viPowerSupply[0], 0, 5, 5000.0, error), 1) << error.statusDesc;
    // Drops the calls made by the opening, so that the log below holds the two readings alone.
    ClearLog();
    double volts = 0;
    ASSERT_EQ(Read_LINT_Current_Keithley2306(0, error), 1) << error.statusDesc;
    ASSERT_EQ(DVM_Keithley2304(0, 1, &volts, error), 1) << error.statusDesc;
    // The library gives both queries the same 0.0039: times 1000 for the sleep current, unchanged
    // for the voltmeter.
    EXPECT_DOUBLE_EQ(Sleep_Current, 3.9);
    EXPECT_DOUBLE_EQ(volts, 0.0039);
    EXPECT_EQ(Log(), "viQueryf 200 READ2?\n"
                     "read count=51\n"
                     "viPrintf 200 SENS:FUNC 'DVM'\\n\n"
                     "viPrintf 200 SENS:NPLC 3\\n\n"
                     "viPrintf 200 SENS:AVER 5;*OPC\\n\n"
                     "viQueryf 200 READ?\n"
                     "read count=63\n");
}

TEST_F(LoaderTest, ReplyIsBoundedByTheReplyBuffer)
{
    ASSERT_EQ(TS_ViOpenPowerSupply(defaultRM, &viPowerSupply[0], 0, 5, 5000.0, error), 1) << error.statusDesc;
    ASSERT_EQ(Read_Current_Agilent66309(0, error), 1) << error.statusDesc;
    EXPECT_DOUBLE_EQ(Current_Feedback, 12.3);
    EXPECT_NE(Log().find("viQueryf 200 MEAS:CURR?\\n\nread count=255\n"), std::string::npos) << Log();
}

// The session at address 6 opens as 201 and then fails its reset. It has to be closed and the
// slot's handle cleared, or the session would leak and later calls would use a supply that was
// never reset. The slot control still returns 1; the failure shows in the message and the error
// record.
TEST_F(LoaderTest, SupplyThatFailsItsResetIsClosedAgain)
{
    fixtureParameters[0] = {0, 6};
    EXPECT_EQ(FixtureResourceControl(0, 1), 1);
    EXPECT_EQ(messages_, std::vector<std::string>{"Error / Open Power Supply Fail!"});
    EXPECT_STREQ(error.statusDesc, "test VISA status 0xBFFF0015");
    EXPECT_EQ(viPowerSupply[0], VI_NULL);
    EXPECT_NE(Log().find("viClose 201\n"), std::string::npos) << Log();
}

} // namespace
