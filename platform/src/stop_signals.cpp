/*
 * Delivers stop signals to a callback as ordinary code on a detached thread. Call it before
 * starting other threads: they inherit the mask, and an unblocked one could take the signal from
 * sigwait.
 */
#include "platform/stop_signals.h"

#include <pthread.h>

#include <csignal>
#include <thread>

namespace platform {

namespace {

sigset_t StopSignals() {
  sigset_t stops;
  sigemptyset(&stops);
  for (const int stop : {SIGINT, SIGTERM, SIGQUIT}) sigaddset(&stops, stop);
  struct sigaction hangUp {};
  // A hang-up already ignored, as under nohup, stays ignored.
  if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) {
    sigaddset(&stops, SIGHUP);
  }
  return stops;
}

}  // namespace

void HandleStopSignals(std::function<void(int signal)> onStop) {
  const sigset_t stops = StopSignals();
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::thread([stops, onStop = std::move(onStop)] {
    for (int signal = 0;;) {
      if (sigwait(&stops, &signal) == 0) onStop(signal);
    }
  }).detach();
}

}  // namespace platform
