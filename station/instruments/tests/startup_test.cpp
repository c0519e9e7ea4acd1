// The supply's start-up step against the simulator behind an alias: each of the nine models
// is identified and gets its operations, which then power the handset as the cycle does.
#include "supply_fixture.h"

#include "agilent.h"
#include "keithley2306.h"

namespace {

using supply_sim::SupplySimOptions;
using supply_sim::SupplySimulator;

// Runs the whole start-up step and checks which operations it installs in tsLib. The constants
// hold the expected sets of functions, and kModels ties each model to its type number and set.
// StartUpTest switches GPIB control on and gives slot 0 its address; a test adds a simulator under
// that address, calls StartUpPowerSupply and then works through tsLib as the cycle does. The
// remaining tests cover start-up without control, without a supply and with an unknown identity or
// type.
constexpr SupplyOperations kE3631A{SwitchPowerSupply_AgilentE3631A, SetVoltageCurrent_AgilentE3631A,
                                   Read_Current_AgilentE3631A, SwitchPowerSupplyPort2_Agilent66309};
constexpr SupplyOperations k66309{SwitchPowerSupply_Agilent66309, SetVoltageCurrent_Agilent66309,
                                  Read_Current_Agilent66309, SwitchPowerSupplyPort2_Agilent66309};
// The 66311 set has its own switch and set functions but shares the current reading and port 2
// with the 66309.
constexpr SupplyOperations k66311{SwitchPowerSupply_Agilent66311, SetVoltageCurrent_Agilent66311,
                                  Read_Current_Agilent66309, SwitchPowerSupplyPort2_Agilent66309};
constexpr SupplyOperations k2306{SwitchPowerSupply_Keithley2306, SetVoltageCurrent_Keithley2306,
                                 Read_Current_Keithley2306, SwitchPowerSupplyPort2_2306};

struct ModelCase {
    const char* model;
    int type;
    SupplyOperations operations;
};

// GoogleTest finds this function by its name and prints the model with it; otherwise it would dump
// the bytes of the struct.
void PrintTo(const ModelCase& c, std::ostream* out)
{
    *out << c.model;
}

// The types run from 0 to 8 in this order. The 2304A, 2303 and 2302 get the 2306's operations too.
const ModelCase kModels[] = {
    {"E3631A", 0, kE3631A}, {"66319B", 1, k66309}, {"66309D", 2, k66309}, {"66311B", 3, k66311}, {"66312A", 4, k66311},
    {"2306", 5, k2306},     {"2304A", 6, k2306},   {"2303", 7, k2306},    {"2302", 8, k2306},
};

class StartUpTest : public SupplyTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, so that the values below are not overwritten by it.
        SupplyTest::SetUp();
        CommonConfig.GPIB_control = 1;
        fixtureParameters[0] = {0, 5};
    }
};

class StartUpModelTest : public StartUpTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(StartUpModelTest, IdentifiesTheModelAndInstallsItsOperations)
{
    const ModelCase& c = GetParam();
    SupplySimOptions options = Options(c.model);
    // Both load currents are in amperes: 80e-6 is read back as 0.08 mA and 0.0123 as 12.3 mA.
    options.load.offCurrent = 80e-6;
    options.load.onCurrent = 0.0123;
    SupplySimulator sim(options);
    Alias("GPIB0::5::0::INSTR", sim.Resource());

    ASSERT_EQ(StartUpPowerSupply(), 1);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(PowerSupply_type, c.type);
    EXPECT_EQ(tsLib.SwitchPowerSupply, c.operations.SwitchPowerSupply);
    EXPECT_EQ(tsLib.SetVoltageCurrent, c.operations.SetVoltageCurrent);
    EXPECT_EQ(tsLib.Read_Current, c.operations.Read_Current);
    EXPECT_EQ(tsLib.SwitchPowerSupplyPort2, c.operations.SwitchPowerSupplyPort2);

    // The cycle's calls: power the handset, measure it off, press its key, measure it on.
    EXPECT_EQ(tsLib.SetVoltageCurrent(0, 3.8, 2.0, error), 1) << error.statusDesc;
    EXPECT_EQ(tsLib.SwitchPowerSupply(0, 1, error), 1) << error.statusDesc;
    // Port 2 is switched on at 0 V, so the power key is not pressed and the load draws its off
    // current.
    EXPECT_EQ(tsLib.SwitchPowerSupplyPort2(0, 1, 0.0, 0.5, error), 1) << error.statusDesc;
    ASSERT_EQ(tsLib.Read_Current(0, error), 1) << error.statusDesc;
    EXPECT_DOUBLE_EQ(Current_Feedback, 0.08);
    // Raising port 2 to 3.8 V presses the key; from here the load draws its on current.
    EXPECT_EQ(tsLib.SwitchPowerSupplyPort2(0, 1, 3.8, 1.0, error), 1) << error.statusDesc;
    ASSERT_EQ(tsLib.Read_Current(0, error), 1) << error.statusDesc;
    EXPECT_DOUBLE_EQ(Current_Feedback, 12.3);
    EXPECT_EQ(tsLib.SwitchPowerSupply(0, 0, error), 1) << error.statusDesc;
    EXPECT_EQ(tsLib.SwitchPowerSupplyPort2(0, 0, 3.8, 1.0, error), 1) << error.statusDesc;
    // The returned list is not needed. The call takes in the commands sent so far before the
    // output states are read, since switching off brings no reply to wait for.
    Sent(sim);
    EXPECT_FALSE(sim.Main().on);
    EXPECT_FALSE(sim.Second().on);
}

// The suffix must be unique and made of letters, digits and underscores, which these model names
// satisfy: the first case ends in ModelE3631A.
INSTANTIATE_TEST_SUITE_P(NineModels, StartUpModelTest, ::testing::ValuesIn(kModels),
                         [](const auto& test) { return std::string("Model") + test.param.model; });

// The tsLib pointers stay null in this mode although start-up returns 1, so a caller must not call
// through them without GPIB control.
TEST_F(StartUpTest, WithoutGpibControlNoInstrumentIsTouched)
{
    CommonConfig.GPIB_control = 0;
    EXPECT_EQ(StartUpPowerSupply(), 1);
    EXPECT_EQ(defaultRM, VI_NULL);
    EXPECT_EQ(viPowerSupplyOpen[0], 0);
    EXPECT_EQ(tsLib.SwitchPowerSupply, nullptr);
    EXPECT_EQ(tsLib.Read_Current, nullptr);
}

TEST_F(StartUpTest, SupplyThatDoesNotOpenIsReportedAndStartUpGoesOn)
{
    EXPECT_EQ(StartUpPowerSupply(), 1);
    EXPECT_EQ(messages_, std::vector<std::string>{"Error / Open Power Supply Fail!"});
    // Type 0 stays: the E3631A operations are installed, and fail at their first command.
    EXPECT_EQ(tsLib.SwitchPowerSupply, kE3631A.SwitchPowerSupply);
    EXPECT_EQ(tsLib.SwitchPowerSupply(0, 1, error), 0);
}

TEST_F(StartUpTest, UnrecognisedIdentityKeepsTheE3631ADriversAndIsNamedOnce)
{
    const struct {
        std::string identity;
        int language;
        std::string message;
    } cases[] = {
        {"FOO,BAR", 1,
         "Warning / The power supply's identity \"FOO,BAR\" names none of the supported models. It is driven as "
         "E3631A."},
        {"", 1,
         "Warning / The power supply's identity \"\" names none of the supported models. It is driven as E3631A."},
        {std::string("ACME\tPSU\x01\xe9"), 0, "Warning / 电源标识“ACME?PSU??”不是所支持的型号，按 E3631A 驱动。"},
    };
    for (const auto& c : cases) {
        SupplySimulator sim(Options("66309D", c.identity));
        Alias("GPIB0::5::0::INSTR", sim.Resource());
        ProdInfo.Language = c.language;
        messages_.clear();
        ASSERT_EQ(StartUpPowerSupply(), 1) << c.identity;
        EXPECT_EQ(messages_, std::vector<std::string>{c.message});
        EXPECT_EQ(PowerSupply_type, 0);
        EXPECT_EQ(tsLib.Read_Current, kE3631A.Read_Current);
        // Without this close the slot would still count as open, and the next start-up would
        // neither open the new simulator nor read its identity.
        FixtureResourceControl(0, 0);
    }
}

TEST_F(StartUpTest, TypeOutsideTheTableEndsStartUp)
{
    SupplySimulator sim(Options("66309D", "NO COMMA")); // matches no model: the type stays as it was
    Alias("GPIB0::5::0::INSTR", sim.Resource());
    // kSupplyModels is the first number past the table. It survives the opening only because the
    // identity matches no model; a match would replace it.
    PowerSupply_type = kSupplyModels;
    EXPECT_EQ(StartUpPowerSupply(), 0);
    EXPECT_EQ(messages_, std::vector<std::string>{"NOTE / Unkown powersupply"});
    EXPECT_EQ(tsLib.SwitchPowerSupply, nullptr);
    // The lower end of the range is tried directly on the installer.
    EXPECT_EQ(InstallSupplyOperations(-1), 0);
}

} // namespace
