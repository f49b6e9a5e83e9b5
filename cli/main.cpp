// qrfconv: converts video files into QRF files from a terminal or a script.
#include <unistd.h>

#include <csignal>

#include "qrfconv.h"

namespace {

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

int main(int argc, char** argv) {
  struct sigaction action {};
  action.sa_handler = [](int) { g_interrupted.store(true); };
  sigemptyset(&action.sa_mask);
  // Each stop lets the files in progress go: Ctrl-C, kill, a closed
  // terminal (SIGHUP) and Ctrl-\ (SIGQUIT).
  for (const int stop : {SIGINT, SIGTERM, SIGQUIT}) sigaction(stop, &action, nullptr);
  // Under nohup a closed terminal is not a stop.
  struct sigaction hangUp {};
  if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) {
    sigaction(SIGHUP, &action, nullptr);
  }

  qrfconv::Console console;
  console.terminal = isatty(STDERR_FILENO) == 1;
  // Returning from main (not _exit) lets the private temporary folder go.
  return qrfconv::RunQrfconv(std::vector<std::string>(argv + 1, argv + argc), console,
                             g_interrupted);
}
