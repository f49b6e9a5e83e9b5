// Message sequences a job posts, and what both hosts read from them.
#include "options/job_outcome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qrf/qrf.h"

namespace options {
namespace {

using State = JobOutcome::State;

constexpr std::intptr_t kFailed = QRF_E_FAIL;
// The cast makes the value negative, and widening to intptr_t keeps the sign, while the expected
// text shows just the low 32 bits, 0x8007000e.
constexpr std::intptr_t kOther = static_cast<std::int32_t>(0x8007000E);

// One message to the outcome; value and code count only for the kinds that carry them.
struct Step {
  enum { Progress, Failure, Stop } what;
  std::uintptr_t value = 0;  // percent, or the failure's kind
  std::intptr_t code = 0;
};

// These helpers share their names with the enumerators, which stay reachable as Step::Progress and
// so on.
Step Progress(std::uintptr_t percent) { return {Step::Progress, percent}; }
Step Failure(std::uintptr_t kind, std::intptr_t code) { return {Step::Failure, kind, code}; }
Step Stop() { return {Step::Stop}; }

// The code and text are compared only when state is Failed, so other cases leave them at their
// defaults.
struct Case {
  const char* name;
  std::vector<Step> steps;
  State state;
  std::intptr_t code = 0;
  std::string text{};
};

TEST(JobOutcome, ReadsMessageSequences) {
  // After a stop, a failure with kFailed still reads as Cancelled, but kOther or a low rate makes
  // it Failed. A failure from before the stop stands: rate too low, stop, kFailed keeps the rate's
  // text and code 0. The all-ones percent must be compared at full width, since cut to a signed
  // 32-bit int it would be -1 and end nothing.
  const Case cases[] = {
      {"progress to the end", {Progress(10), Progress(99), Progress(100)}, State::Finished},
      {"above 100 is the end", {Progress(250)}, State::Finished},
      {"above 32 bits is the end", {Progress(~std::uintptr_t{0})}, State::Finished},
      {"no end yet", {Progress(10), Progress(99)}, State::Converting},
      {"failure then the end",
       {Progress(10), Failure(FAIL_RESULT, kFailed), Progress(100)},
       State::Failed,
       kFailed,
       "Failed result = 0x80004005"},
      {"rate too low",
       {Failure(FAIL_RATE_TOO_LOW, 0), Progress(100)},
       State::Failed,
       0,
       "Please select larger graphic data size or smaller frame rate."},
      {"the later of two failures",
       {Failure(FAIL_RATE_TOO_LOW, 0), Failure(FAIL_RESULT, kOther), Progress(100)},
       State::Failed,
       kOther,
       "Failed result = 0x8007000e"},
      {"stop", {Progress(10), Stop(), Progress(100)}, State::Cancelled},
      {"stop, then not yet the end", {Stop()}, State::Cancelled},
      // The failure a stop before the job began is reported as.
      {"stop, then the late failure",
       {Stop(), Failure(FAIL_RESULT, kFailed), Progress(100)},
       State::Cancelled},
      {"stop, then another failure",
       {Stop(), Failure(FAIL_RESULT, kOther), Progress(100)},
       State::Failed,
       kOther,
       "Failed result = 0x8007000e"},
      {"stop, then the rate too low",
       {Stop(), Failure(FAIL_RATE_TOO_LOW, 0), Progress(100)},
       State::Failed,
       0,
       "Please select larger graphic data size or smaller frame rate."},
      {"failure, then stop",
       {Failure(FAIL_RESULT, kFailed), Stop(), Progress(100)},
       State::Failed,
       kFailed,
       "Failed result = 0x80004005"},
      {"failure, stop, then the late failure",
       {Failure(FAIL_RATE_TOO_LOW, 0), Stop(), Failure(FAIL_RESULT, kFailed), Progress(100)},
       State::Failed,
       0,
       "Please select larger graphic data size or smaller frame rate."},
  };
  for (const Case& c : cases) {
    // This folder exists, so a failure is described by its code and not as a missing output
    // folder.
    JobOutcome outcome(std::filesystem::temp_directory_path().string());
    bool ended = false;
    for (const Step& step : c.steps) {
      // Checked before each step, so a sequence fails if OnProgress reported the end with steps
      // still to come. A sequence that never ends is allowed, as in "no end yet".
      EXPECT_FALSE(ended) << c.name << ": a message after the last";
      switch (step.what) {
        case Step::Progress:
          ended = outcome.OnProgress(step.value);
          break;
        case Step::Failure:
          outcome.OnFailure(step.value, step.code);
          break;
        case Step::Stop:
          outcome.StopRequested();
          break;
      }
    }
    EXPECT_EQ(outcome.Current(), c.state) << c.name;
    if (c.state == State::Failed) {
      EXPECT_EQ(outcome.FailureCode(), c.code) << c.name;
      EXPECT_EQ(outcome.FailureText(), c.text) << c.name;
    }
  }
}

// Pins the boundary: 99 leaves the job converting, 100 ends it.
TEST(JobOutcome, OnlyTheHundredthPercentEndsTheJob) {
  JobOutcome outcome("");
  EXPECT_FALSE(outcome.OnProgress(0));
  EXPECT_FALSE(outcome.OnProgress(99));
  EXPECT_EQ(outcome.Current(), State::Converting);
  EXPECT_TRUE(outcome.OnProgress(100));
}

// The missing folder replaces only the text: the code stays kFailed, though the same code with an
// existing folder reads "Failed result = 0x80004005". The path appears as it was given, trailing
// slash included.
TEST(JobOutcome, AFailedStepNamesTheJobsFolderWhenItWentAway) {
  const std::string gone = (std::filesystem::temp_directory_path() / "no such folder/").string();
  JobOutcome outcome(gone);
  outcome.OnFailure(FAIL_RESULT, kFailed);
  EXPECT_TRUE(outcome.OnProgress(100));
  EXPECT_EQ(outcome.Current(), State::Failed);
  EXPECT_EQ(outcome.FailureCode(), kFailed);
  EXPECT_EQ(outcome.FailureText(), "The output folder " + gone + " does not exist.");
}

}  // namespace
}  // namespace options
