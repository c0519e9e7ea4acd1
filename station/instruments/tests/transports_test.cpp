// Our own VISA over each transport, against the supply simulator behind each front end: a
// SCPI socket, VXI-11, a Prologix controller on TCP and on a pseudo-terminal, and the
// USBTMC-like device found through its sysfs entries. Each finds the model behind it,
// reads currents, survives an instrument that does not answer or answers too late (the
// late answer is never read as the next one) and a dropped link, which is opened again.
#include "supply_fixture.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using supply_sim::SupplyFault;
using supply_sim::SupplyFrontEnd;
using supply_sim::SupplySimOptions;
using supply_sim::SupplySimulator;

constexpr ViUInt32 kShortTimeoutMs = 300;
constexpr const char* kIdentity = "Agilent Technologies,66309D,US00000309,A.03.01\n";

class TransportTest : public SupplyTest, public ::testing::WithParamInterface<SupplyFrontEnd> {
protected:
    SupplySimOptions Behind(const char* model)
    {
        SupplySimOptions options = Options(model);
        options.frontEnd = GetParam();
        return options;
    }

    // The reply to a query on slot 0, or "failed: <status text>".
    static std::string Query(const char* query)
    {
        char reply[100] = {};
        InstrumentError err{};
        if (!TS_viQueryf(viPowerSupply[0], query, reply, sizeof reply, err))
            return std::string("failed: ") + err.statusDesc;
        return reply;
    }

    static void Command(const char* command)
    {
        InstrumentError err{};
        EXPECT_EQ(TS_viPrintf(viPowerSupply[0], command, err), 1) << err.statusDesc;
    }

    static void ShortTimeout()
    {
        ASSERT_GE(Visa().viSetAttribute(viPowerSupply[0], VI_ATTR_TMO_VALUE, kShortTimeoutMs), 0);
    }
};

TEST_P(TransportTest, FindsTheModelAndReadsItsCurrents)
{
    SupplySimulator sim(Behind("2306"));
    OpenSlot(sim);
    EXPECT_EQ(PowerSupply_type, 5);
    EXPECT_STREQ(PowerSupplyIdentity.text, "KEITHLEY INSTRUMENTS INC.,MODEL 2306,1002306,B02  /A02");
    sim.SetOffCurrent(0.0123);
    Command("VOLT 3.800000\n");
    Command("OUTP:STAT 1\n");
    EXPECT_DOUBLE_EQ(std::strtod(Query("MEAS:CURR?\n").c_str(), nullptr), 0.0123);
    // Each message reached the supply once and whole, however the transport carried it.
    EXPECT_EQ(Sent(sim), (std::vector<std::string>{"VOLT 3.800000\n", "OUTP:STAT 1\n", "MEAS:CURR?\n"}));
}

TEST_P(TransportTest, ASilentSupplyTimesOutAndComesBack)
{
    SupplySimulator sim(Behind("66309D"));
    OpenSlot(sim);
    ShortTimeout();
    sim.SetFault(SupplyFault::Silent);
    EXPECT_EQ(Query("*IDN?\n"), "failed: Timeout expired before operation completed.");
    sim.SetFault(SupplyFault::None);
    EXPECT_EQ(Query("*IDN?\n"), kIdentity);
    EXPECT_EQ(TS_viConnectionLost(viPowerSupply[0]), 0);
}

TEST_P(TransportTest, ALateAnswerIsNeverTakenForTheNextOne)
{
    SupplySimulator sim(Behind("66309D"));
    OpenSlot(sim);
    ShortTimeout();
    sim.SetOffCurrent(0.5);
    Command("VOLT 3.800000\n");
    Command("OUTPUT ON\n");
    sim.SetLateReadings(std::chrono::milliseconds(2 * kShortTimeoutMs), 1);
    EXPECT_EQ(Query("MEAS:CURR?\n"), "failed: Timeout expired before operation completed.");
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kShortTimeoutMs));
    EXPECT_EQ(Query("*IDN?\n"), kIdentity);
    EXPECT_DOUBLE_EQ(std::strtod(Query("MEAS:CURR?\n").c_str(), nullptr), 0.5);
}

TEST_P(TransportTest, ADroppedLinkIsToldAndOpenedAgain)
{
    SupplySimulator sim(Behind("66309D"));
    OpenSlot(sim);
    fixtureParameters[0] = {0, 5};
    viPowerSupplyOpen[0] = 1;
    sim.SetReachable(false);
    EXPECT_EQ(Query("*IDN?\n").rfind("failed: ", 0), 0u);
    EXPECT_EQ(TS_viConnectionLost(viPowerSupply[0]), 1);
    sim.SetReachable(true);
    EXPECT_EQ(ReachPowerSupply(), 1) << error.statusDesc;
    EXPECT_EQ(Query("*IDN?\n"), kIdentity);
}

std::string FrontEndName(const ::testing::TestParamInfo<SupplyFrontEnd>& info)
{
    switch (info.param) {
    case SupplyFrontEnd::Socket: return "Socket";
    case SupplyFrontEnd::Vxi11: return "Vxi11";
    case SupplyFrontEnd::PrologixTcp: return "PrologixTcp";
    case SupplyFrontEnd::PrologixPty: return "PrologixSerial";
    case SupplyFrontEnd::UsbtmcPty: return "Usbtmc";
    }
    return "Other";
}

INSTANTIATE_TEST_SUITE_P(EachFrontEnd, TransportTest,
                         ::testing::Values(SupplyFrontEnd::Socket, SupplyFrontEnd::Vxi11, SupplyFrontEnd::PrologixTcp,
                                           SupplyFrontEnd::PrologixPty, SupplyFrontEnd::UsbtmcPty),
                         FrontEndName);

// Opens each resource beside the simulator behind a front end; each case says whether it
// opens, and one that opens answers its identity.
class ResourceLookupTest : public SupplyTest {
protected:
    struct Case {
        const char* resource;
        bool opens;
        std::string cause = {}; // how the description of a failure begins
    };

    void ExpectOpens(SupplyFrontEnd frontEnd, const std::vector<Case>& cases)
    {
        SupplySimOptions options = Options("66309D");
        options.frontEnd = frontEnd;
        SupplySimulator sim(options);
        ReachSimulatedSupply(sim);
        OpenResourceManager();
        int primary = 1;
        for (const auto& c : cases) {
            Alias("GPIB0::" + std::to_string(primary) + "::0::INSTR", c.resource);
            ViSession vi = VI_NULL;
            error = {};
            EXPECT_EQ(TS_viOpen(defaultRM, &vi, 0, primary++, 0, error), c.opens ? 1 : 0) << c.resource;
            if (!c.opens) {
                EXPECT_EQ(std::string(error.statusDesc).rfind(c.cause, 0), 0u) << error.statusDesc;
                continue;
            }
            char reply[100];
            EXPECT_EQ(TS_viQueryf(vi, "*IDN?\n", reply, sizeof reply, error), 1) << error.statusDesc;
            EXPECT_STREQ(reply, kIdentity);
            EXPECT_EQ(TS_viClose(vi, error), 1);
        }
    }
};

// VXI-11 device names: the instrument's own, a gateway's GPIB address, and one that is not there.
TEST_F(ResourceLookupTest, Vxi11OpensTheDeviceItIsNamed)
{
    ExpectOpens(SupplyFrontEnd::Vxi11, {{"TCPIP0::127.0.0.1::gpib0,5::INSTR", true},
                                        {"TCPIP::127.0.0.1::INSTR", true},
                                        {"TCPIP0::127.0.0.1::gpib0,7::INSTR", false,
                                         "127.0.0.1 refused a link to the device gpib0,7 (VXI-11 error 3)."}});
}

// The USBTMC device is found by its vendor, product, serial number and interface only.
TEST_F(ResourceLookupTest, UsbtmcDeviceIsFoundByItsIdentifiers)
{
    ExpectOpens(SupplyFrontEnd::UsbtmcPty,
                {{"USB0::0x0957::0x1001::MEIDSIM0001::INSTR", true},
                 {"USB::2391::4097::MEIDSIM0001::0::INSTR", true},
                 {"USB0::0x0957::0x1001::MEIDSIM0002::INSTR", false,
                  "No USBTMC device 0957:1001 with the serial number MEIDSIM0002 is plugged in"},
                 {"USB0::0x0957::0x1002::MEIDSIM0001::INSTR", false, "No USBTMC device 0957:1002"},
                 {"USB0::0x05E6::0x1001::MEIDSIM0001::INSTR", false, "No USBTMC device 05e6:1001"},
                 {"USB0::0x0957::0x1001::MEIDSIM0001::1::INSTR", false, "No USBTMC device"}});
}

} // namespace
