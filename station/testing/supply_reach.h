// Points our own VISA at a simulated supply the way it would find a real one: at the
// simulator's own portmapper for VXI-11 (the system's on port 111 otherwise), and at its
// sysfs entries and device node for the USBTMC-like device (the system's otherwise).
#pragma once

#include "supply_simulator.h"
#include "usbtmc_transport.h"
#include "vxi11_transport.h"

inline void ReachSimulatedSupply(const supply_sim::SupplySimulator& sim)
{
    SetPortmapperPort(sim.PortmapperPort() != 0 ? sim.PortmapperPort() : 111);
    SetUsbtmcRoots(sim.Folder().empty() ? UsbtmcRoots{} : UsbtmcRoots{sim.UsbtmcSysRoot(), sim.UsbtmcDevRoot()});
}

// Puts our own VISA back to the system's portmapper and sysfs.
inline void ReachSystemSupplies()
{
    SetPortmapperPort(111);
    SetUsbtmcRoots({});
}
