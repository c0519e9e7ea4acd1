// A whole cycle of the real station in-process with its supply reached over each way a
// line reaches one: VXI-11, a Prologix controller on TCP and on a serial line, and the
// USBTMC device (a pseudo-terminal standing in for the kernel's driver, found through its
// sysfs entries). Each finds the supply's model at start-up, passes a handset with its
// currents measured, and after the supply was unplugged during a cycle reaches it again at
// the next one.
#include "station_fixture.h"

#include "supply_discovery.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using supply_sim::SupplyFrontEnd;

class SupplyTransportCycle : public ::testing::TestWithParam<SupplyFrontEnd> {};

std::string Rows(const std::vector<TableRow>& rows)
{
    std::string all;
    for (const auto& r : rows) all += r.text + "," + r.result + "\n";
    return all;
}

TEST_P(SupplyTransportCycle, PassesAHandsetAndReachesTheSupplyAgainAfterItWasUnplugged)
{
    StationBench bench("2306", "DEMO", GetParam());
    std::vector<TableRow> passed;
    std::vector<TableRow> unplugged;
    std::vector<TableRow> back;
    std::string verdict;
    int type = -1;
    const int result = bench.RunOperator([&] {
        type = PowerSupply_type;
        bench.TypeMeid("A0000000002329");
        bench.PressEnter();
        passed = bench.Table();
        verdict = bench.Verdict();
        bench.Handset().EraseItem(1943);
        bench.Handset().SetProcessCtrl({1, 1, 0, 0, 0, 0, 0, 0});
        bench.Supply().SetReachable(false);
        bench.TypeMeid("A0000000002330");
        bench.PressEnter();
        unplugged = bench.Table();
        bench.Supply().SetReachable(true);
        bench.TypeMeid("A0000000002330");
        bench.PressEnter();
        back = bench.Table();
    });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(type, 5); // the Keithley 2306 behind the transport
    EXPECT_EQ(verdict, "PASS") << Rows(passed);
    ASSERT_GE(passed.size(), 3u);
    EXPECT_EQ(passed[1].text, "offcurrent test( 50 uA)") << Rows(passed);
    EXPECT_EQ(passed[2].text, "Power on test( 45 mA)") << Rows(passed);
    ASSERT_FALSE(unplugged.empty());
    EXPECT_EQ(unplugged.back().result, "FAIL") << Rows(unplugged);
    ASSERT_FALSE(bench.Messages().empty());
    EXPECT_EQ(bench.Messages()[0].text.rfind("The power supply cannot be reached (", 0), 0u)
        << bench.Messages()[0].text;
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back[back.size() - 2].result, "PASS") << Rows(back);
    EXPECT_EQ(bench.Handset().Meid().value_or(""), "A0000000002330");
}

std::string FrontEndName(const ::testing::TestParamInfo<SupplyFrontEnd>& info)
{
    switch (info.param) {
    case SupplyFrontEnd::Vxi11: return "Vxi11";
    case SupplyFrontEnd::PrologixTcp: return "PrologixTcp";
    case SupplyFrontEnd::PrologixPty: return "PrologixSerial";
    case SupplyFrontEnd::UsbtmcPty: return "Usbtmc";
    case SupplyFrontEnd::Socket: break;
    }
    return "Socket";
}

INSTANTIATE_TEST_SUITE_P(Transports, SupplyTransportCycle,
                         ::testing::Values(SupplyFrontEnd::Vxi11, SupplyFrontEnd::PrologixTcp,
                                           SupplyFrontEnd::PrologixPty, SupplyFrontEnd::UsbtmcPty),
                         FrontEndName);

} // namespace
