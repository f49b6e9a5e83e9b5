// What the messages a job posts come to, read the same way by the program
// and by qrfconv: finished, failed (with the code and the status words) or
// cancelled.
#pragma once

#include <cstdint>
#include <string>

namespace options {

class JobOutcome {
 public:
  enum class State { Converting, Finished, Failed, Cancelled };

  // outputFolder: where the job writes, named by a failure that finds it
  // gone or read-only by then.
  explicit JobOutcome(std::string outputFolder);

  // The host asked the library to stop the job.
  void StopRequested();
  // A WM_TRANSCODE_FAILED message.
  void OnFailure(std::uintptr_t kind, std::intptr_t code);
  // A WM_TRANSCODE_PROGRESS message; true when it is the job's last.
  bool OnProgress(std::uintptr_t percent);
  // A WM_TRANSCODE_SMOOTHED message.
  void OnSmoothed(std::uintptr_t milliseconds) {
    smoothedMilliseconds_ = static_cast<std::int64_t>(milliseconds);
  }

  // The reading so far; final once OnProgress returned true.
  State Current() const { return state_; }
  // What the last failure that counted said; meaningful while Failed.
  std::intptr_t FailureCode() const { return failureCode_; }
  const std::string& FailureText() const { return failureText_; }
  // How much of a finished file fitted only once smoothed (static, noise):
  // the file plays, less sharp there.
  std::int64_t SmoothedMilliseconds() const { return smoothedMilliseconds_; }

 private:
  std::string outputFolder_;
  State state_ = State::Converting;
  bool stopRequested_ = false;
  std::intptr_t failureCode_ = 0;
  std::string failureText_;
  std::int64_t smoothedMilliseconds_ = 0;
};

}  // namespace options
