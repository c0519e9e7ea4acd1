// What the tests of the station's VISA share: our own VISA chosen for the run (no system
// library is taken, whatever the machine has installed), aliases from GPIB names to
// instruments, a simulated supply reached as a real one is, and the resource manager and
// the session of a test closed after it.
#pragma once

#include "builtin_visa.h"
#include "supply_reach.h"
#include "supply_simulator.h"
#include "ts_visa.h"
#include "visa_library.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class VisaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // libm loads but has no VISA functions: it must be passed over for our own VISA.
        SetVisaLibraryNames({"/nonexistent/libvisa.so", "libm.so.6"});
        SetVisaAliasResolver([this](const std::string& name) {
            const auto it = aliases_.find(name);
            return it == aliases_.end() ? std::string() : it->second;
        });
        error = {};
    }

    void TearDown() override
    {
        InstrumentError ignored{};
        if (vi_ != VI_NULL) TS_viClose(vi_, ignored);
        if (rm_ != VI_NULL) TS_viClose(rm_, ignored);
        ReachSystemSupplies();
        SetVisaAliasResolver({});
        error = {};
    }

    void Alias(const std::string& name, const std::string& resource) { aliases_[name] = resource; }

    // Opens rm unless it is open.
    static void OpenResourceManager(ViSession& rm)
    {
        if (rm == VI_NULL) {
            ASSERT_EQ(TS_viOpenRM(&rm, error), 1) << error.statusDesc;
        }
    }
    void OpenResourceManager() { OpenResourceManager(rm_); }

    // The simulator as GPIB0::5, reached as a real supply would be, and rm open.
    void ReachAsGpib5(supply_sim::SupplySimulator& sim, ViSession& rm)
    {
        Alias("GPIB0::5::0::INSTR", sim.Resource());
        ReachSimulatedSupply(sim);
        OpenResourceManager(rm);
    }

    // Opens the simulator as GPIB0::5 into vi_, resets it as the supplies are reset, and
    // forgets what that sent.
    void OpenSlot(supply_sim::SupplySimulator& sim, int timeoutMs = 2000)
    {
        ASSERT_NO_FATAL_FAILURE(ReachAsGpib5(sim, rm_));
        ASSERT_EQ(TS_viOpen(rm_, &vi_, 0, 5, 0, error), 1) << error.statusDesc;
        ASSERT_EQ(TS_viReset(vi_, timeoutMs, error), 1) << error.statusDesc;
        Sent(sim);
    }

    // What vi sent since the last look: a query behind it is answered only once the
    // simulator has taken everything before it.
    static std::vector<std::string> SentOn(ViSession vi, supply_sim::SupplySimulator& sim)
    {
        char reply[16];
        InstrumentError err{};
        EXPECT_EQ(TS_viQueryf(vi, "*OPC?\n", reply, sizeof reply, err), 1) << err.statusDesc;
        auto commands = sim.Commands();
        sim.ClearCommands();
        EXPECT_FALSE(commands.empty());
        if (!commands.empty()) commands.pop_back();
        return commands;
    }
    std::vector<std::string> Sent(supply_sim::SupplySimulator& sim) { return SentOn(vi_, sim); }

    static std::string StatusText(ViStatus status)
    {
        char text[kViStatusDescSize];
        BuiltinVisa().viStatusDesc(VI_NULL, status, text);
        return text;
    }

    ViSession rm_ = VI_NULL; // the resource manager of the test
    ViSession vi_ = VI_NULL; // the session OpenSlot opened

private:
    std::map<std::string, std::string> aliases_;
};
