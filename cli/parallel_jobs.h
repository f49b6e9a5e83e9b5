// qrfconv -j: several files at once, each converted by a qrfconv process of
// its own (the library serves one job per process), their result lines in
// the order of the files.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "qrfconv.h"

namespace qrfconv {

// How a process that -j started tells its parent how far it is.
void ReportProgress(std::FILE* parent, int percent);

// Converts line.files, up to `jobs` at a time, and returns the exit status
// a run of one file after another would. Every destination is settled
// before the first process starts, so no two of them write one file: a
// file's name is taken even when it then fails.
int ConvertInParallel(const CommandLine& line, std::size_t jobs, const Console& console,
                      const std::atomic<bool>& interrupt);

struct RunningFile {
  std::string destination;
  int percent = 0;
};

// The one line a terminal shows while several files convert:
// "3 of 8 done  clip.QRF 45%  talk (2).QRF 3%  elapsed 0:00:12".
std::string ParallelProgressText(std::size_t done, std::size_t total,
                                 const std::vector<RunningFile>& running,
                                 std::chrono::seconds elapsed);

}  // namespace qrfconv
