// The whole of a qrfconv run, from arguments to exit status, so tests can
// drive it without a process of its own.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace qrfconv {

inline constexpr int kExitConverted = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

struct Console {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool terminal = false;  // err is a terminal: show the progress line
  // This program, which -j starts once per file; a test that runs qrfconv
  // in-process names the built one.
  std::string program = "/proc/self/exe";
};

// args: the arguments after the program name. `interrupt` is set by
// Ctrl-C: the running file is stopped and no further file starts.
int RunQrfconv(const std::vector<std::string>& args, const Console& console,
               const std::atomic<bool>& interrupt);

}  // namespace qrfconv
