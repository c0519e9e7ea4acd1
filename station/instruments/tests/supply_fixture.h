// What the instrument tests share: our own VISA chosen for the run (no system library is
// taken, whatever the machine has installed), aliases from GPIB names to simulators, the
// message boxes collected instead of shown, English texts, the operations' waits on the
// test clock, and the run-state of the instrument layer and the settings put back after
// each test.
#pragma once

#include "builtin_visa.h"
#include "delay.h"
#include "message_box.h"
#include "settings.h"
#include "supply_discovery.h"
#include "supply_operations.h"
#include "supply_reach.h"
#include "supply_simulator.h"
#include "ts_visa.h"
#include "visa_library.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class SupplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // libm loads but has no VISA functions: it must be passed over for our own VISA.
        SetVisaLibraryNames({"/nonexistent/libvisa.so", "libm.so.6"});
        SetVisaAliasResolver([this](const std::string& name) {
            const auto it = aliases_.find(name);
            return it == aliases_.end() ? std::string() : it->second;
        });
        SetMessageHandler([this](const std::string& title, const std::string& text) { messages_.push_back(title + " / " + text); });
        error = {};
        ProdInfo.Language = 1;
        SetWaitClock(WaitClock::kTest);
    }

    void TearDown() override
    {
        SetWaitClock(WaitClock::kReal);
        ResetSupplyState();
        ResetSettings();
        ReachSystemSupplies();
        SetVisaAliasResolver({});
        SetMessageHandler({});
    }

    void Alias(const std::string& name, const std::string& resource) { aliases_[name] = resource; }

    void OpenResourceManager()
    {
        if (defaultRM == VI_NULL) {
            ASSERT_EQ(TS_viOpenRM(&defaultRM, error), 1) << error.statusDesc;
        }
    }

    // Opens slot 0 on the simulator as GPIB0::5 and forgets what the open sent.
    void OpenSlot(supply_sim::SupplySimulator& sim, double timeoutMs = 2000)
    {
        Alias("GPIB0::5::0::INSTR", sim.Resource());
        ReachSimulatedSupply(sim);
        OpenResourceManager();
        ASSERT_EQ(TS_ViOpenPowerSupply(defaultRM, &viPowerSupply[0], 0, 5, timeoutMs, error), 1) << error.statusDesc;
        Sent(sim);
    }

    // What slot 0 sent since the last look: a query behind it is answered only once the
    // simulator has taken everything before it.
    std::vector<std::string> Sent(supply_sim::SupplySimulator& sim)
    {
        char reply[16];
        InstrumentError err{};
        EXPECT_EQ(TS_viQueryf(viPowerSupply[0], "*OPC?\n", reply, sizeof reply, err), 1) << err.statusDesc;
        auto commands = sim.Commands();
        sim.ClearCommands();
        EXPECT_FALSE(commands.empty());
        if (!commands.empty()) commands.pop_back();
        return commands;
    }

    static supply_sim::SupplySimOptions Options(const char* model, std::optional<std::string> identity = std::nullopt)
    {
        supply_sim::SupplySimOptions options;
        options.model = model;
        options.identity = std::move(identity);
        return options;
    }

    static std::string StatusText(ViStatus status)
    {
        char text[kViStatusDescSize];
        BuiltinVisa().viStatusDesc(VI_NULL, status, text);
        return text;
    }

    std::vector<std::string> messages_;

private:
    std::map<std::string, std::string> aliases_;
};
