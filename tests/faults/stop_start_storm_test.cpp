// Stop and start storms: a hundred rounds of the host's calls in random
// order with random delays while jobs run, in one process. Nothing
// deadlocks, and nothing is left over: no thread, device context, bitmap or
// temporary file, and memory stays flat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "cli/support/scratch_folder.h"
#include "platform/bitmap.h"
#include "platform/folders.h"
#include "platform/host_dc.h"
#include "platform/host_message_queue.h"
#include "platform/text.h"
#include "qrf/qrf.h"
#include "support/sanitizers.h"
#include "support/small_job.h"

namespace qrfconv::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 100;
constexpr int kWarmUpRounds = 20;
constexpr long kMemoryGrowthLimitKB = 16 * 1024;

int ThreadCount() {
  return static_cast<int>(
      std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

long ResidentKB() {
  long pages = 0;
  long resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class Storm {
 public:
  explicit Storm(std::uint32_t seed) : random_(seed) {}

  void Round() {
    std::int64_t duration = 0;
    ASSERT_EQ(NewTranscoder(host_.window(), source_.c_str(), destination_.c_str(), &duration), 0);
    TranscodeParams params = Params();
    EXPECT_EQ(Transcode(&params), 1);
    Pause();
    switch (Pick(4)) {
      case 0:  // the host stops
        EXPECT_EQ(StopTranscode(), 1);
        break;
      case 1:  // a preview of another row stops the job
        EXPECT_EQ(NewTranscoder(host_.window(), source_.c_str(), u"", &duration), 0);
        break;
      case 2:  // a second start is refused while the job runs, or starts anew
        params = Params();
        if (Transcode(&params) == 0) platform::ReleaseHostDC(params.hostWindow, params.hostDC);
        Pause();
        break;
      default:  // the job may run to its end
        break;
    }
    // Nothing while a job runs; a picture the host owns once it has ended.
    const platform::HostDC dc = platform::GetHostDC(host_.window());
    platform::DeleteHostBitmap(Preview(Pick(30'000'000), dc, 64, 48, Pick(4), Pick(3)));
    platform::ReleaseHostDC(host_.window(), dc);
    Drain();
  }

  void End() {
    EXPECT_EQ(CloseTranscoder(), 1);
    Drain();
  }

 private:
  int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
  void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(Pick(40))); }

  TranscodeParams Params() {
    TranscodeParams p = SmallJobParams();
    p.hostWindow = host_.window();
    p.hostDC = platform::GetHostDC(host_.window());
    p.endTime = 30'000'000;
    return p;
  }

  // The host deletes every thumbnail it is posted.
  void Drain() {
    while (const auto message = host_.Wait(std::chrono::milliseconds(0))) {
      if (message->message == WM_TRANSCODE_PROGRESS && message->lParam != 0) {
        platform::DeleteHostBitmap(static_cast<platform::HostBitmap>(message->lParam));
      }
    }
  }

  std::mt19937 random_;
  platform::HostMessageQueue host_;
  ScratchFolder scratch_;
  const std::u16string source_ = platform::Utf8ToUtf16(TestClip("clip.avi"));
  const std::u16string destination_ = platform::Utf8ToUtf16(scratch_ / "storm.QRF");
};

TEST(StopStartStorm, HundredRoundsLeaveNothingBehind) {
  Storm storm(8);
  int threadsAfterWarmUp = 0;
  long residentAfterWarmUp = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    storm.Round();
    if (::testing::Test::HasFatalFailure()) return;
    if (round + 1 == kWarmUpRounds) {
      // Threads that live as long as the process (a sanitizer's) have
      // started by now; every other one ends with its source.
      storm.End();
      threadsAfterWarmUp = ThreadCount();
      residentAfterWarmUp = ResidentKB();
    }
  }
  storm.End();

  EXPECT_EQ(ThreadCount(), threadsAfterWarmUp);
  EXPECT_EQ(platform::OutstandingHostDCs(), 0);
  EXPECT_EQ(platform::LiveHostBitmaps(), 0);
  EXPECT_TRUE(fs::is_empty(platform::PrivateTempFolder()));
  if (kAddressSanitizer || kThreadSanitizer) {
    GTEST_LOG_(INFO) << "memory growth not checked: the sanitizer holds on to freed memory";
  } else {
    EXPECT_LT(ResidentKB() - residentAfterWarmUp, kMemoryGrowthLimitKB);
  }
}

// Two jobs on one source each hand over a device context; both come back.
TEST(StopStartStorm, SecondJobOnTheSameSourceReleasesTheFirstJobsContext) {
  platform::HostMessageQueue host;
  ScratchFolder scratch;
  std::int64_t duration = 0;
  ASSERT_EQ(NewTranscoder(host.window(), platform::Utf8ToUtf16(TestClip("clip.avi")).c_str(),
                          platform::Utf8ToUtf16(scratch / "twice.QRF").c_str(), &duration),
            0);
  for (int job = 0; job < 2; ++job) {
    TranscodeParams params = SmallJobParams();
    params.hostWindow = host.window();
    params.hostDC = platform::GetHostDC(host.window());
    params.endTime = duration;
    ASSERT_EQ(Transcode(&params), 1);
    for (;;) {
      const auto message = host.Wait(std::chrono::seconds(60));
      ASSERT_TRUE(message.has_value()) << "the job never ended";
      if (message->message != WM_TRANSCODE_PROGRESS) continue;
      platform::DeleteHostBitmap(static_cast<platform::HostBitmap>(message->lParam));
      if (message->wParam == 100) break;
    }
    StopTranscode();  // the worker posts its 100 just before it is idle
  }
  EXPECT_EQ(platform::OutstandingHostDCs(), 1) << "only the last job's context is still out";
  CloseTranscoder();
  EXPECT_EQ(platform::OutstandingHostDCs(), 0);
}

}  // namespace
}  // namespace qrfconv::testing
