// qrfconv: converts video files into QRF files from a terminal or a script.
#include <unistd.h>

#include <atomic>

#include "platform/stop_signals.h"
#include "qrfconv.h"

int main(int argc, char** argv) {
  static std::atomic<bool> interrupted{false};
  // Before any thread starts.
  platform::HandleStopSignals([](int) { interrupted.store(true); });

  qrfconv::Console console;
  console.terminal = isatty(STDERR_FILENO) == 1;
  // Returning from main (not _exit) lets the private temporary folder go.
  return qrfconv::RunQrfconv(std::vector<std::string>(argv + 1, argv + argc), console, interrupted);
}
