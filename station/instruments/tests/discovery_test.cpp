// Splitting, the identification of a supply from its identity, the slot control and the
// reopening of a supply that was lost.
#include "supply_fixture.h"

#include "agilent.h"

#include <cstring>

namespace {

using supply_sim::SupplySimOptions;
using supply_sim::SupplySimulator;

TEST(SeparateString, Fields)
{
    const struct {
        const char* source;
        const char* separator;
        int count;
        std::vector<std::string> fields; // those stored, capacity 3
    } cases[] = {
        {"a,,b", ",", 3, {"a", "", "b"}},
        {"", ",", 1, {""}},
        {"no separator", ",", 1, {"no separator"}},
        {"a,b,", ",", 3, {"a", "b", ""}},
        {"a;b,c", ";,", 2, {"a", "b,c"}},       // only the separator's first character splits
        {"a,b,c,d,e", ",", 5, {"a", "b", "c"}}, // counted beyond the capacity, not stored
        {"0123456789012345678901234567890123,x", ",", 2, {"01234567890123456789012345678", "x"}},
    };
    for (const auto& c : cases) {
        char fields[4][kSeparateFieldSize];
        std::memset(fields, '#', sizeof fields);
        EXPECT_EQ(SeparateString(c.source, c.separator, fields, 3), c.count) << c.source;
        for (std::size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(fields[i], c.fields[i]) << c.source << " field " << i;
        EXPECT_EQ(fields[3][0], '#') << c.source; // nothing beyond the capacity is written
    }
}

class DiscoveryTest : public SupplyTest {
protected:
    // Opens slot 0 on the simulator as GPIB0::5 the way the station does, by the slot control.
    int OpenBySlotControl(SupplySimulator& sim)
    {
        Alias("GPIB0::5::0::INSTR", sim.Resource());
        fixtureParameters[0] = {0, 5};
        OpenResourceManager();
        return FixtureResourceControl(0, 1);
    }
};

TEST_F(DiscoveryTest, OpenResetsThenIdentifies)
{
    SupplySimulator sim(Options("66319B"));
    Alias("GPIB2::11::0::INSTR", sim.Resource());
    OpenResourceManager();
    ASSERT_EQ(TS_ViOpenPowerSupply(defaultRM, &viPowerSupply[0], 2, 11, 5000, error), 1) << error.statusDesc;
    EXPECT_EQ(PowerSupply_type, 1);
    EXPECT_EQ(Sent(sim), (std::vector<std::string>{"*RST\n", "*CLS\n", "*OPC?\n", "*IDN?\n"}));
}

TEST_F(DiscoveryTest, IdentityWithoutKnownModelLeavesTheType)
{
    const char* identities[] = {
        "NO COMMA AT ALL",
        "Agilent Technologies,E3632A,0,1.0", // a model the station does not know
        "agilent technologies,e3631a,0,1.0", // the model texts compare with case
        ",",
    };
    for (const char* identity : identities) {
        SupplySimulator sim(Options("66309D", identity));
        PowerSupply_type = 6;
        Alias("GPIB0::5::0::INSTR", sim.Resource());
        OpenResourceManager();
        EXPECT_EQ(TS_ViOpenPowerSupply(defaultRM, &viPowerSupply[0], 0, 5, 5000, error), 1) << identity;
        EXPECT_EQ(PowerSupply_type, 6) << identity;
    }
}

TEST_F(DiscoveryTest, SecondOpenOfAnOpenSlotSendsNothing)
{
    SupplySimulator sim;
    EXPECT_EQ(OpenBySlotControl(sim), 1);
    EXPECT_EQ(Sent(sim).size(), 4u);
    EXPECT_EQ(FixtureResourceControl(0, 1), 1);
    EXPECT_TRUE(Sent(sim).empty());
    EXPECT_TRUE(messages_.empty());
}

TEST_F(DiscoveryTest, FailedOpenTellsTheOperatorOnceAndLeavesTheSlotUnusable)
{
    fixtureParameters[0] = {0, 5}; // no alias for GPIB0::5
    OpenResourceManager();
    EXPECT_EQ(FixtureResourceControl(0, 1), 1);
    EXPECT_EQ(FixtureResourceControl(0, 1), 1);
    EXPECT_EQ(ReachPowerSupply(), 1); // a supply that never opened is not tried at each cycle
    EXPECT_EQ(messages_, std::vector<std::string>{"Error / Open Power Supply Fail!"});
    EXPECT_EQ(viPowerSupplyOpen[0], 1);
    EXPECT_EQ(error.statusDesc, StatusText(VI_ERROR_RSRC_NFOUND));
    EXPECT_EQ(TS_viPrintf(viPowerSupply[0], "OUTP ON\n", error), 0);
}

TEST_F(DiscoveryTest, SupplyThatLostItsConnectionIsOpenedAgainForTheNextCycle)
{
    SupplySimulator sim;
    OpenBySlotControl(sim);
    Sent(sim);
    EXPECT_EQ(ReachPowerSupply(), 1);
    EXPECT_TRUE(Sent(sim).empty()); // nothing lost, nothing sent

    ReportLostPowerSupply();
    EXPECT_TRUE(messages_.empty());

    sim.SetReachable(false);
    EXPECT_EQ(SwitchPowerSupply_Agilent66309(0, 1, error), 0);
    EXPECT_EQ(error.statusDesc, StatusText(VI_ERROR_CONN_LOST));
    const std::string lost = "Error / The power supply cannot be reached (" + StatusText(VI_ERROR_CONN_LOST) +
                             "). It is opened again at the next cycle.";
    ReportLostPowerSupply(); // the cycle that lost it says so at its end, once
    ReportLostPowerSupply();
    EXPECT_EQ(messages_, std::vector<std::string>{lost});
    EXPECT_EQ(ReachPowerSupply(), 0);
    ReportLostPowerSupply();
    EXPECT_EQ(ReachPowerSupply(), 0); // every cycle tries again and says so
    EXPECT_EQ(messages_.size(), 3u);
    EXPECT_NE(messages_[1].find("Error / The power supply cannot be reached ("), std::string::npos);
    EXPECT_EQ(messages_[1], messages_[2]);

    sim.SetReachable(true);
    sim.ClearCommands();
    EXPECT_EQ(ReachPowerSupply(), 1);
    EXPECT_EQ(Sent(sim), (std::vector<std::string>{"*RST\n", "*CLS\n", "*OPC?\n"})); // reset, the drivers kept
    EXPECT_EQ(ReachPowerSupply(), 1);
    EXPECT_TRUE(Sent(sim).empty());
    EXPECT_EQ(SwitchPowerSupply_Agilent66309(0, 1, error), 1) << error.statusDesc;
    Sent(sim);
    EXPECT_TRUE(sim.Main().on);
    EXPECT_EQ(messages_.size(), 3u);
}

TEST_F(DiscoveryTest, CloseOfTheSlot)
{
    SupplySimulator sim;
    OpenBySlotControl(sim);
    const ViSession opened = viPowerSupply[0];
    EXPECT_EQ(FixtureResourceControl(0, 0), 1);
    EXPECT_EQ(viPowerSupplyOpen[0], 0);
    EXPECT_EQ(TS_viPrintf(opened, "OUTP ON\n", error), 0);
    EXPECT_EQ(FixtureResourceControl(0, 0), 1); // closed already: nothing to do
    EXPECT_EQ(FixtureResourceControl(2, 1), 1); // no such slot
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(FixtureResourceControl(0, 1), 1); // open again after a close
    EXPECT_NE(viPowerSupply[0], VI_NULL);
}

} // namespace
