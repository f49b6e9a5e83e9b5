// The five exports' job control, driven with a graph double and, where the
// job's body does not matter, a job body of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "job/conversion_job.h"
#include "job/library_state.h"
#include "job/transcoder.h"
#include "pictures/frame_coding.h"
#include "pictures/image_library.h"
#include "platform/bitmap.h"
#include "platform/host_dc.h"
#include "platform/host_message_queue.h"
#include "qrf/qrf.h"
#include "support/fake_graph.h"

namespace qrf {
namespace {

using namespace std::chrono_literals;
using testing::FakeGraphOpener;
using testing::FakeGraphState;

// Runs the library's exports against a graph double and a message queue of the test's own. A
// typical test opens a source with Open, starts a job with Transcode on a block from Params, ends
// it through StopTranscode or waits for its last message, then checks messages, globals and the
// output folder. The library keeps its state in globals shared by all these tests, so each one has
// to end with the source closed and the job body reset.
class JobControl : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/job-control-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    destination_ = u"";
    for (char c : folder_ + "/out.QRF") destination_ += static_cast<char16_t>(c);
  }
  void TearDown() override {
    // Closing comes first because it releases the DC that the last job was handed, which the count
    // below checks. Resetting the body then drops a lambda whose captures refer to locals of the
    // finished test.
    CloseTranscoder();
    SetJobBodyForTesting(nullptr);
    std::filesystem::remove_all(folder_);
    EXPECT_EQ(platform::OutstandingHostDCs(), 0);
  }

  // An empty destination opens the source for preview, a path opens it for conversion. The result
  // is returned unchecked so that tests can expect failures too.
  std::int32_t Open(const std::u16string& destination, std::int64_t* duration = nullptr) {
    std::int64_t length = -1;
    const std::int32_t hr = NewTranscoder(queue_.window(), u"clip.avi", destination.c_str(),
                                          duration ? duration : &length);
    return hr;
  }

  // Takes a new host DC at each call. A Transcode that returns 1 hands it over to the library;
  // after a refusal the test must release it itself, or TearDown's count fails.
  TranscodeParams Params() {
    TranscodeParams p{};
    p.hostWindow = queue_.window();
    p.hostDC = platform::GetHostDC(queue_.window());
    p.targetWidth = 96;
    p.targetHeight = 64;
    p.fitWhole = 1;
    p.sampleRate = 22050;
    p.channels = 1;
    p.frameRate = 15;
    p.graphicRate = 25;
    p.compressionAccuracy = 90;
    p.previewInterval = 5;
    return p;
  }

  // Every message until the job's last one, WM_TRANSCODE_PROGRESS 100.
  std::vector<platform::HostMessage> MessagesUntilDone() {
    std::vector<platform::HostMessage> seen;
    // The 10 s limit applies to each message. If the job falls silent, the loop ends with what has
    // arrived, and the caller's size check fails instead of the test hanging.
    while (auto m = queue_.Wait(10s)) {
      seen.push_back(*m);
      if (m->message == WM_TRANSCODE_PROGRESS && m->wParam == 100) break;
    }
    return seen;
  }

  // Must stay above opener_, which is initialised from it; members are initialised in order of
  // declaration.
  std::shared_ptr<FakeGraphState> state_ = std::make_shared<FakeGraphState>();
  FakeGraphOpener opener_{state_};
  platform::HostMessageQueue queue_;
  std::string folder_;
  std::u16string destination_;
};

TEST_F(JobControl, StopWhileIdleReturnsAtOnce) {
  EXPECT_EQ(StopTranscode(), 1);
  EXPECT_EQ(g_runState.load(), Idle);
  EXPECT_EQ(Transcode(nullptr), 0);
}

TEST_F(JobControl, TheLibrarysCopyOfTheBlockIsTheHostsAndItsJobTakesTheRateInBytes) {
  ASSERT_EQ(Open(destination_), 0);
  TranscodeParams seen{};
  RecordSettings settings;
  SetJobBodyForTesting([&] {
    seen = g_params;
    settings = RecordSettingsFor(g_params);
  });
  TranscodeParams p = Params();
  // Fields that Params leaves alone get distinctive values here, so that a dropped or shifted
  // field shows in the byte comparison.
  p.startTime = 123456789;
  p.endTime = -5;
  p.rotation = 3;
  p.mirror = 7;
  p.graphicOptimizer = 1;
  // Only a bit pattern with eight different bytes, which would show a cut to 32 bits; this job
  // body never calls it.
  p.frameHook = reinterpret_cast<QrfFrameHook>(0x1122334455667788);
  ASSERT_EQ(Transcode(&p), 1);
  // The job's thread writes seen and settings, so the checks below rely on this call returning
  // only after the body has ended.
  StopTranscode();
  EXPECT_EQ(std::memcmp(&seen, &p, sizeof seen), 0);
  EXPECT_EQ(seen.graphicRate, 25);
  // 25 in the block becomes 25 * 1024 = 25600 in the settings, while the block itself keeps 25.
  EXPECT_EQ(settings.graphicRate, 25600);
}

TEST_F(JobControl, ASecondTranscodeIsRefusedAndLeavesTheJobAlone) {
  ASSERT_EQ(Open(destination_), 0);
  // Holds the first job in its body, so that the second Transcode is certain to meet a running
  // one.
  std::atomic<bool> release{false};
  SetJobBodyForTesting([&] {
    while (!release) std::this_thread::sleep_for(1ms);
  });
  TranscodeParams first = Params();
  ASSERT_EQ(Transcode(&first), 1);
  TranscodeParams second = Params();
  second.frameRate = 30;
  second.graphicRate = 99;
  EXPECT_EQ(Transcode(&second), 0);
  platform::ReleaseHostDC(queue_.window(), second.hostDC);
  EXPECT_EQ(g_params.frameRate, 15);
  EXPECT_EQ(g_params.graphicRate, 25);
  EXPECT_EQ(Preview(0, 0, 10, 10, 0, 0), 0u);  // no previews while a job runs
  // Has to precede StopTranscode: the body watches only this flag, so a stop that waits for it
  // would never return.
  release = true;
  StopTranscode();
  EXPECT_EQ(g_runState.load(), Idle);
}

TEST_F(JobControl, TranscodeWithoutASourceIsRefused) {
  TranscodeParams p = Params();
  EXPECT_EQ(Transcode(&p), 0);
  platform::ReleaseHostDC(queue_.window(), p.hostDC);
}

TEST_F(JobControl, AStopBeforeTheJobBeganFailsItOnce) {
  ASSERT_EQ(Open(destination_), 0);
  std::atomic<bool> stopped{false};
  SetJobBodyForTesting([&] {
    while (!stopped) std::this_thread::sleep_for(1ms);
    RunConversionJob();
  });
  TranscodeParams p = Params();
  ASSERT_EQ(Transcode(&p), 1);
  // RequestStop and not StopTranscode, which would wait for a body that is itself waiting for the
  // flag set on the next line. The real job thus starts with the stop already pending.
  RequestStop();
  stopped = true;
  const auto messages = MessagesUntilDone();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, static_cast<std::uint32_t>(WM_TRANSCODE_FAILED));
  EXPECT_EQ(messages[0].wParam, static_cast<std::uintptr_t>(FAIL_RESULT));
  EXPECT_EQ(static_cast<std::int32_t>(messages[0].lParam), QRF_E_FAIL);
  EXPECT_EQ(messages[1].wParam, 100u);
  StopTranscode();
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/out.QRF"));
}

TEST_F(JobControl, AJobStoppedByTheHostEndsWithOneProgress100AndNoFailure) {
  ASSERT_EQ(Open(destination_), 0);  // the double never completes
  TranscodeParams p = Params();
  p.endTime = state_->duration;  // an empty range would end at once
  ASSERT_EQ(Transcode(&p), 1);
  // Gives the job time to get going, so that the stop meets it under way and not before it began,
  // as in the test above.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(StopTranscode(), 1);
  EXPECT_EQ(g_runState.load(), Idle);
  int done = 0;
  // The job has ended by now, so 200 ms without a message means that the queue is drained.
  while (auto m = queue_.Wait(200ms)) {
    EXPECT_NE(m->message, static_cast<std::uint32_t>(WM_TRANSCODE_FAILED));
    if (m->message == WM_TRANSCODE_PROGRESS && m->wParam == 100) ++done;
  }
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/out.QRF"));
}

TEST_F(JobControl, MessagesArriveInPostingOrder) {
  ASSERT_EQ(Open(destination_), 0);
  SetJobBodyForTesting([] {
    for (std::uintptr_t p = 1; p <= 100; ++p) {
      platform::PostHostMessage(g_params.hostWindow, WM_TRANSCODE_PROGRESS, p, 0);
    }
  });
  TranscodeParams p = Params();
  ASSERT_EQ(Transcode(&p), 1);
  const auto messages = MessagesUntilDone();
  ASSERT_EQ(messages.size(), 100u);
  for (std::size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(messages[i].wParam, i + 1);
}

TEST_F(JobControl, CloseTwiceAndWithNothingOpen) {
  EXPECT_EQ(CloseTranscoder(), 1);
  ASSERT_EQ(Open(destination_), 0);
  EXPECT_EQ(CloseTranscoder(), 1);
  EXPECT_EQ(CloseTranscoder(), 1);
  EXPECT_EQ(g_transcoder, nullptr);
  EXPECT_FALSE(g_images.initialised);
  EXPECT_EQ(state_->liveGraphs.load(), 0);
}

TEST_F(JobControl, TheHandedOverDCIsReleasedByCloseAndByTheNextOpen) {
  SetJobBodyForTesting([] {});
  // Round 0 releases the DC through a close, round 1 through another open. In both, ending the job
  // alone leaves it outstanding.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Open(destination_), 0);
    TranscodeParams p = Params();
    ASSERT_EQ(Transcode(&p), 1);
    StopTranscode();
    EXPECT_EQ(platform::OutstandingHostDCs(), 1);
    if (round == 0) {
      CloseTranscoder();
    } else {
      ASSERT_EQ(Open(u""), 0);
    }
    EXPECT_EQ(platform::OutstandingHostDCs(), 0);
  }
}

TEST_F(JobControl, OpenReportsBuildFailuresAndAZeroDurationButKeepsTheSource) {
  struct Case {
    ResultCode build;
    std::int64_t duration;
    std::int32_t expected;
  } cases[] = {
      {kOk, 10'000'000, 0},
      {kOk, 0, QRF_E_FAIL},
      {kCannotRender, 10'000'000, QRF_E_CANNOT_RENDER},
      {kNoAudio, 10'000'000, QRF_E_NO_AUDIO},
      {kNoSound, 10'000'000, QRF_E_NO_SOUND},
      {kNotMedia, 0, QRF_E_NOT_MEDIA},
      {kNoVideo, 10'000'000, QRF_E_NO_VIDEO},
  };
  for (const Case& c : cases) {
    state_->buildStatus = c.build;
    state_->duration = c.duration;
    // Starts at -1 so that the 0 expected after a failed build proves that the export wrote it.
    std::int64_t duration = -1;
    EXPECT_EQ(Open(u"", &duration), c.expected) << std::hex << c.build;
    EXPECT_EQ(duration, Failed(c.build) ? 0 : c.duration);
    EXPECT_NE(g_transcoder, nullptr);
    EXPECT_TRUE(g_images.initialised);
  }
}

TEST_F(JobControl, PreviewModeAttachesThePreviewCaptureAndRunsOverAnEmptyRange) {
  ASSERT_EQ(Open(u""), 0);
  EXPECT_FALSE(state_->conversionMode);
  EXPECT_NE(state_->videoCallback, nullptr);
  EXPECT_EQ(state_->runs.load(), 1);
  ASSERT_FALSE(state_->positions.empty());
  using Range = std::pair<std::int64_t, std::int64_t>;
  EXPECT_EQ(state_->positions.front(), Range(0, 0));

  // A seek within the source, none beyond it.
  platform::DeleteHostBitmap(Preview(5'000'000, 0, 16, 16, 0, 0));
  // One unit past the end must not reach the graph: the two positions counted below are the
  // opening's (0, 0) and that of the preview before this one.
  platform::DeleteHostBitmap(Preview(state_->duration + 1, 0, 16, 16, 0, 0));
  ASSERT_EQ(state_->positions.size(), 2u);
  EXPECT_EQ(state_->positions.back(), Range(5'000'000, 5'000'001));
}

TEST_F(JobControl, OpeningForConversionDeletesAnOlderOutputAtOnce) {
  // The temporary stream closes at the end of this statement, so the old file is complete before
  // Open runs.
  std::ofstream(folder_ + "/out.QRF") << "old output";
  ASSERT_EQ(Open(destination_), 0);
  EXPECT_TRUE(state_->conversionMode);
  EXPECT_EQ(state_->videoCallback, nullptr);  // attached by the job, not the build
  EXPECT_EQ(state_->runs.load(), 0);          // the job runs it over its range
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/out.QRF"));
}

}  // namespace
}  // namespace qrf
