// A simulated handset on a fresh pseudo-terminal, with the link's port pattern pointed at
// it and a live connection; the requests of the connect are cleared, so a test sees only
// its own.
#pragma once

#include <gtest/gtest.h>

#include "handset_simulator.h"
#include "qlib.h"

class HandsetOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QLIB_SetDiagPortPattern(sim.PortPattern().c_str()), 1);
        handle = QLIB_ConnectServer(sim.ComPort());
        ASSERT_NE(handle, 0u);
        ASSERT_EQ(QLIB_IsPhoneConnected(handle), 1);
        sim.ClearRequests();
    }
    void TearDown() override { QLIB_DisconnectServer(handle); }

    handset_sim::HandsetSimulator sim;
    QLIB_HANDLE handle = 0;
};
