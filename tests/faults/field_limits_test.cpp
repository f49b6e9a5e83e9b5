// Very long sources: a count or a size beyond what its field holds fails the
// job instead of wrapping into a small, wrong number. The library's limits
// are lowered so that a three-second clip is "very long"; rates too large
// for the record size field need no lowering.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "cli/support/scratch_folder.h"
#include "container/container.h"
#include "file_converter.h"
#include "job/transcoder.h"
#include "options/status_texts.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/small_job.h"

namespace qrfconv::testing {
namespace {

namespace fs = std::filesystem;

const std::string kClip = TestClip("clip.avi");  // 3 s, stereo 44.1 kHz

ConversionSettings Settings(std::int32_t graphicRate = 8, bool optimizer = false) {
  ConversionSettings settings;
  settings.params = SmallJobParams();
  settings.params.graphicRate = graphicRate;
  settings.params.graphicOptimizer = optimizer ? 1 : 0;
  return settings;
}

class FieldLimits : public ::testing::Test {
 protected:
  FileOutcome Convert(const ConversionSettings& settings) {
    return ConvertFile(host_, kClip, destination_, settings, nullptr, noInterrupt_);
  }

  // Converts with a library whose header fields hold only `limits`.
  FileOutcome ConvertWithin(const qrf::FieldLimits& limits, const ConversionSettings& settings) {
    qrf::TranscoderBackEnd lowered;
    lowered.fieldLimits = limits;
    OpenedSource opened;
    opened.status = qrf::OpenTranscoder(host_.window(), platform::Utf8ToUtf16(kClip).c_str(),
                                        platform::Utf8ToUtf16(destination_).c_str(),
                                        &opened.duration, std::move(lowered));
    return ConvertOpenedSource(host_, opened, destination_, settings, nullptr, noInterrupt_);
  }

  // The job failed in the program's words and left nothing, and the next
  // file, opened with the real limits, converts.
  void ExpectCleanFailure(const FileOutcome& outcome) {
    EXPECT_EQ(outcome.result, FileResult::Failed);
    EXPECT_EQ(outcome.status, options::FailureText(FAIL_RESULT, QRF_E_FAIL));
    EXPECT_FALSE(fs::exists(destination_));
    EXPECT_TRUE(fs::is_empty(platform::PrivateTempFolder()));

    const FileOutcome next = Convert(Settings());
    EXPECT_EQ(next.status, options::kStatusFinish);
    EXPECT_TRUE(fs::exists(destination_));
    EXPECT_TRUE(fs::is_empty(platform::PrivateTempFolder()));
  }

  ScratchFolder scratch_;
  platform::HostMessageQueue host_;
  const std::string destination_ = scratch_ / "clip.QRF";
  const std::atomic<bool> noInterrupt_{false};
};

TEST_F(FieldLimits, CountsAndSizesBeyondTheirFieldsFailTheJob) {
  struct Case {
    const char* what;
    qrf::FieldLimits limits;
  };
  // The clip gives 30 pictures, 8 KB records and 529 KB of captured sound.
  const Case cases[] = {
      {"picture count C", {.pictureCount = 20}},
      {"record size R", {.recordSize = 4096}},
      {".audio RIFF size", {.riffSize = 100'000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectCleanFailure(ConvertWithin(c.limits, Settings()));
  }
}

TEST_F(FieldLimits, RatesBeyondTheRecordSizeFieldFailTheJob) {
  struct Case {
    const char* what;
    std::int32_t kilobytesPerSecond;
  };
  const Case cases[] = {
      {"a record of 20000 KB", 20'000},
      {"a rate whose bytes wrap 32 bits to a small record", 4'200'000},
      {"the largest rate", INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectCleanFailure(Convert(Settings(c.kilobytesPerSecond, true)));
  }
}

}  // namespace
}  // namespace qrfconv::testing
