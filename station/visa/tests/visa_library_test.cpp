// The run-time loading of a system VISA, seen through the TS_vi calls: the candidates are
// passed over until one has the VISA functions, and then the calls reach that library
// exactly as made, its status texts with them.
#include "loaded_visa_fixture.h"

#include <string>

namespace {

class VisaLibraryTest : public LoadedVisaTest {
protected:
    void SetUp() override { Load(rm_); }

    void TearDown() override
    {
        InstrumentError ignored{};
        if (rm_ != VI_NULL) TS_viClose(rm_, ignored);
        LoadedVisaTest::TearDown();
    }

    ViSession rm_ = VI_NULL;
};

TEST_F(VisaLibraryTest, FirstCandidateWithTheVisaFunctionsServes)
{
    EXPECT_EQ(VisaLibraryInUse(), TEST_VISA_LIBRARY);
    EXPECT_EQ(rm_, 100u);
}

TEST_F(VisaLibraryTest, CallsReachTheLibraryAsMade)
{
    ViSession vi = VI_NULL;
    ASSERT_EQ(TS_viOpen(rm_, &vi, 0, 5, 0, error), 1) << error.statusDesc;
    ASSERT_EQ(TS_viPrintf(vi, "DISP:TEXT '100%s'\n", error), 1) << error.statusDesc;
    char reply[52];
    ASSERT_EQ(TS_viQueryf(vi, "READ2?", reply, sizeof reply, error), 1) << error.statusDesc;
    EXPECT_STREQ(reply, "0.0039\n");
    EXPECT_EQ(Log(), "viOpen GPIB0::5::0::INSTR mode=0 timeout=0\n"
                     "viPrintf 200 DISP:TEXT '100%s'\\n\n"
                     "viQueryf 200 READ2?\n"
                     "read count=51\n");
}

TEST_F(VisaLibraryTest, StatusTextComesFromTheLibrary)
{
    ViSession vi = 0;
    EXPECT_EQ(TS_viOpen(rm_, &vi, 0, 9, 0, error), 0);
    EXPECT_STREQ(error.statusDesc, "test VISA status 0xBFFF0011");
}

} // namespace
