// The registration of the simulator's VXI-11 core channel with the system's portmapper
// (rpcbind on port 111), so that any VXI-11 client finds it as it finds an instrument.
// rpcbind takes registrations from any user on its local socket; the calls are the
// portmapper messages of portmapper_messages.h.
#pragma once

#include <cstdint>
#include <string>

namespace supply_sim {

// Registers the core channel at a TCP port of 127.0.0.1, replacing a registration that a
// simulator which ended without unregistering left behind. Throws std::runtime_error with
// the cause when rpcbind cannot be reached or refuses.
void RegisterCoreChannel(std::uint16_t port);
// Takes the registration back; failures are ignored (rpcbind may be gone).
void UnregisterCoreChannel();

} // namespace supply_sim
