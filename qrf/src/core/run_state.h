// The job's state word and the view of it that the parts of a job below
// job/ are handed: whether the job still runs, and a way to ask it to stop.
#pragma once

#include <atomic>
#include <cstdint>

#include "qrf/qrf.h"

namespace qrf {

enum RunState : std::int32_t {
  Running = QRF_RUNNING,
  StopRequested = QRF_STOP_REQUESTED,
  Idle = QRF_IDLE,
};

// Without a state word the job never runs.
class RunFlag {
 public:
  RunFlag() = default;
  explicit RunFlag(std::atomic<std::int32_t>& state) : state_(&state) {}

  bool running() const { return state_ && state_->load() == Running; }

  // Running -> StopRequested in one step; any other state stays as it is.
  void RequestStop() const {
    if (!state_) return;
    std::int32_t expected = Running;
    state_->compare_exchange_strong(expected, StopRequested);
  }

 private:
  std::atomic<std::int32_t>* state_ = nullptr;
};

}  // namespace qrf
