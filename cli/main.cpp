// qrfconv: converts video files into QRF files from a terminal or a script.
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "qrfconv.h"

namespace {

// The stops are blocked in every thread and taken by one waiting thread:
// a handler would run on whichever thread the kernel picks, and a stop
// that arrives while a parent keeps it blocked would never be seen.
sigset_t StopSignals() {
  sigset_t stops;
  sigemptyset(&stops);
  // Ctrl-C, kill, Ctrl-\ and, unless under nohup, a closed terminal.
  for (const int stop : {SIGINT, SIGTERM, SIGQUIT}) sigaddset(&stops, stop);
  struct sigaction hangUp {};
  if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) {
    sigaddset(&stops, SIGHUP);
  }
  return stops;
}

}  // namespace

int main(int argc, char** argv) {
  static std::atomic<bool> interrupted{false};
  const sigset_t stops = StopSignals();
  // Before any thread starts, so that all of them inherit the mask.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::thread([stops] {
    for (int signal = 0;;) {
      if (sigwait(&stops, &signal) == 0) interrupted.store(true);
    }
  }).detach();

  qrfconv::Console console;
  console.terminal = isatty(STDERR_FILENO) == 1;
  // Returning from main (not _exit) lets the private temporary folder go.
  return qrfconv::RunQrfconv(std::vector<std::string>(argv + 1, argv + argc), console, interrupted);
}
