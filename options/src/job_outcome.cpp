#include "options/job_outcome.h"

#include <utility>

#include "options/output_folder.h"
#include "qrf/qrf.h"

namespace options {

JobOutcome::JobOutcome(std::string outputFolder) : outputFolder_(std::move(outputFolder)) {}

void JobOutcome::StopRequested() {
  stopRequested_ = true;
  // A failure already reported stays the reason the file has no output.
  if (state_ == State::Converting) state_ = State::Cancelled;
}

void JobOutcome::OnFailure(std::uintptr_t kind, std::intptr_t code) {
  // A stop that reaches the job before it begins is reported as this
  // failure: the file was stopped as asked.
  if (stopRequested_ && kind == FAIL_RESULT && static_cast<std::int32_t>(code) == QRF_E_FAIL) {
    return;
  }
  state_ = State::Failed;
  failureCode_ = code;
  failureText_ = JobFailureText(kind, code, outputFolder_);
}

bool JobOutcome::OnProgress(std::uintptr_t percent) {
  if (percent < 100) return false;
  if (state_ == State::Converting) state_ = State::Finished;
  return true;
}

}  // namespace options
