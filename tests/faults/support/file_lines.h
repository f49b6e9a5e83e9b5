// What a qrfconv run said about each file, and whether each file ended
// cleanly: a sound QRF file, or a failure in the program's words and no file.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cli/support/qrfconv_process.h"
#include "small_job.h"

namespace qrfconv::testing {

inline constexpr const char* kFinish = "Finish";

// Polls condition until it holds (true) or timeout passes (false).
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::seconds timeout = std::chrono::seconds(120));

// One result line: "DESTINATION  SIZE  STATUS".
struct FileLine {
  std::string destination;
  std::string size;
  std::string status;
};
std::vector<FileLine> FileLines(const QrfconvProcess& run);

// "Finish" with a file that `qrfconv --inspect` finds sound, or another
// status and no destination file.
void ExpectCleanEnding(const ScratchFolder& scratch, const FileLine& line);

}  // namespace qrfconv::testing
