/*
 * Requests a job's stop, then sleeps until the state word reads Idle.
 */
#include "job/library_state.h"

namespace qrf {

std::atomic<std::int32_t> g_runState{Idle};
TranscodeParams g_params{};

void RequestStop() { RunFlag(g_runState).RequestStop(); }

void StopAndWait() {
  RequestStop();
  for (std::int32_t state = g_runState.load(); state != Idle; state = g_runState.load()) {
    // Returns at once if the state has already changed; otherwise storing Idle must be followed by
    // a notify.
    g_runState.wait(state);
  }
}

}  // namespace qrf
