/*
 * Turns a run's printed lines into records and checks each record against the disk, starting a
 * second qrfconv process to inspect a finished file. Polling is separate and serves tests that
 * must act while a job is still running.
 */
#include "file_lines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace qrfconv::testing {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so it is evaluated at least once even with a zero
  // timeout.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<FileLine> FileLines(const QrfconvProcess& run) {
  std::vector<FileLine> files;
  for (const std::string& line : run.OutLines()) {
    const auto first = line.find("  ");
    // Two spaces separate fields, so single spaces inside a status survive. For "a.QRF  -
    // Failed", first is 5 and second is 8, giving a size of 8 - 5 - 2 = 1 character.
    const auto second = first == std::string::npos ? first : line.find("  ", first + 2);
    if (second == std::string::npos) {
      ADD_FAILURE() << "not a result line: " << line;
      continue;
    }
    files.push_back({line.substr(0, first), line.substr(first + 2, second - first - 2),
                     line.substr(second + 2)});
  }
  return files;
}

void ExpectCleanEnding(const ScratchFolder& scratch, const FileLine& line) {
  if (line.status == kFinish) {
    // The name "inspect" keeps this process's output files apart from those of the run being
    // checked.
    QrfconvProcess inspect(scratch, {"--inspect", line.destination}, "inspect");
    EXPECT_EQ(inspect.Wait(), 0) << inspect.Out();
  } else {
    EXPECT_FALSE(line.status.empty()) << line.destination;
    EXPECT_EQ(line.size, "-") << line.destination;
    EXPECT_FALSE(std::filesystem::exists(line.destination)) << line.destination;
  }
}

}  // namespace qrfconv::testing
