// The idle hook of the handset link: what runs about every 20 ms while the link waits for
// the handset, so that the station's window keeps painting and answering. One per process,
// set through QLIB_SetIdleHook; none by default.
#pragma once

#include <chrono>

#include "serial_port.h"

namespace diag {

using IdleHook = void (*)();

void SetIdleHook(IdleHook hook);

// Runs the hook, when one is set.
void RunIdleHook();

// Waits the given time, running the idle hook between slices.
void IdleWait(std::chrono::milliseconds wait);

} // namespace diag
