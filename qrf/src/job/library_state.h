// Process-wide state of the exports: the job state word and the library's
// copy of the parameter block.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/run_state.h"
#include "qrf/qrf.h"

namespace qrf {

extern std::atomic<std::int32_t> g_runState;

// The block of the current (or last) job, as the host passed it.
extern TranscodeParams g_params;

// Running -> StopRequested in one step; any other state stays as it is.
void RequestStop();

// Requests a stop and waits until the worker has set Idle.
void StopAndWait();

}  // namespace qrf
