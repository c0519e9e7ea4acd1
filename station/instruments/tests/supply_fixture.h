// What the supplies' tests share, beyond the VISA tests' fixture (our own VISA chosen for the
// run, aliases from GPIB names to simulators): the message boxes collected instead of
// shown, English texts, the operations' waits on the test clock, and the run-state of the
// supplies and the settings put back after each test.
#pragma once

#include "delay.h"
#include "message_box.h"
#include "settings.h"
#include "supply_discovery.h"
#include "supply_operations.h"
#include "visa_fixture.h"

#include <optional>
#include <string>
#include <vector>

// The supplies' tests open the supplies' own slot and resource manager (viPowerSupply[0],
// defaultRM) rather than the VISA tests' sessions.
class SupplyTest : public VisaTest {
protected:
    void SetUp() override
    {
        VisaTest::SetUp();
        SetMessageHandler(
            [this](const std::string& title, const std::string& text) { messages_.push_back(title + " / " + text); });
        ProdInfo.Language = 1;
        SetWaitClock(WaitClock::kTest);
    }

    void TearDown() override
    {
        SetWaitClock(WaitClock::kReal);
        ResetSupplyState();
        ResetSettings();
        VisaTest::TearDown();
        SetMessageHandler({});
    }

    void OpenResourceManager() { VisaTest::OpenResourceManager(defaultRM); }

    // Opens slot 0 on the simulator as GPIB0::5 and forgets what the open sent.
    void OpenSlot(supply_sim::SupplySimulator& sim, double timeoutMs = 2000)
    {
        ASSERT_NO_FATAL_FAILURE(ReachAsGpib5(sim, defaultRM));
        ASSERT_EQ(TS_ViOpenPowerSupply(defaultRM, &viPowerSupply[0], 0, 5, timeoutMs, error), 1) << error.statusDesc;
        Sent(sim);
    }

    // What slot 0 sent since the last look.
    std::vector<std::string> Sent(supply_sim::SupplySimulator& sim) { return SentOn(viPowerSupply[0], sim); }

    static supply_sim::SupplySimOptions Options(const char* model, std::optional<std::string> identity = std::nullopt)
    {
        supply_sim::SupplySimOptions options;
        options.model = model;
        options.identity = std::move(identity);
        return options;
    }

    std::vector<std::string> messages_;
};
