// The grabber callback objects: the window rules of AudioCapture, and
// the picture PreviewCapture keeps.
#include "capture/sample_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "job/library_state.h"
#include "pictures/image_library.h"
#include "qrf/support/picture_fixtures.h"

namespace qrf {
namespace {

// Hand-made samples go straight into SampleCB on the shared AudioCapture and PreviewCapture
// objects, and the tests then read the fields those calls leave behind. BytesSample supplies the
// data, or an empty span for a failed read, and KeepingSample adds a picture that can be handed
// over. Both capture objects and g_runState outlive a test, so the audio fixture resets them
// before each one and detaches its temporary file afterwards.
class BytesSample : public MediaSample {
 public:
  explicit BytesSample(std::vector<std::uint8_t> bytes, bool readable = true)
      : bytes_(std::move(bytes)), readable_(readable) {}
  std::span<std::uint8_t> Bytes() override {
    if (!readable_) return {};
    return bytes_;
  }

 protected:
  std::vector<std::uint8_t> bytes_;
  bool readable_;
};

// --- AudioCapture ---------------------------------------------------------

class AudioWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    AudioCapture.capturedBytes = 0;
    AudioCapture.lastSampleTime = 0.0;
    AudioCapture.windowStart = 2.0;
    AudioCapture.windowEnd = 5.0;
    AudioCapture.writeFailed = false;
    AudioCapture.audioFile = file_;
    AudioCapture.run = RunFlag(g_runState);
    g_runState = Running;
  }
  void TearDown() override {
    // Detached before the fclose below, so the shared object never holds a closed stream.
    AudioCapture.audioFile = nullptr;
    g_runState = Idle;
    std::fclose(file_);
  }

  // The sample lives only for this call, so the callback must take its bytes before it returns.
  static void Deliver(double time, std::size_t bytes) {
    BytesSample sample(std::vector<std::uint8_t>(bytes, 0x5A));
    AudioCapture.SampleCB(time, &sample);
  }

  long FileLength() {
    std::fflush(file_);
    std::fseek(file_, 0, SEEK_END);
    return std::ftell(file_);
  }

  std::FILE* file_ = nullptr;
};

TEST_F(AudioWindow, AppendsSamplesFromTheStartToTheEndInclusive) {
  struct Case {
    double time;
    bool appended;
  };
  // Three cases fall inside the window of 2.0 to 5.0, so the count ends at 24 bytes; 1.99 and 5.01
  // add nothing but still move lastSampleTime.
  const Case cases[] = {{1.99, false}, {2.0, true}, {3.5, true}, {5.0, true}, {5.01, false}};
  std::int64_t expected = 0;
  for (const Case& c : cases) {
    Deliver(c.time, 8);
    if (c.appended) expected += 8;
    EXPECT_EQ(AudioCapture.capturedBytes.load(), expected) << c.time;
    EXPECT_EQ(AudioCapture.lastSampleTime.load(), c.time);
  }
  EXPECT_EQ(FileLength(), expected);
}

TEST_F(AudioWindow, PastTheEndOnlyTheSampleTimeMoves) {
  Deliver(6.0, 8);
  Deliver(7.5, 8);
  EXPECT_EQ(AudioCapture.lastSampleTime.load(), 7.5);
  EXPECT_EQ(AudioCapture.capturedBytes.load(), 0);
  EXPECT_EQ(FileLength(), 0);
}

TEST_F(AudioWindow, IgnoresEverythingWithoutAJob) {
  AudioCapture.audioFile = nullptr;  // before a job, or after one
  Deliver(3.0, 8);
  // With the file back in place, only the run state can hold off the second delivery. Unlike a
  // sample outside the window, an ignored one leaves even lastSampleTime at 0.0.
  AudioCapture.audioFile = file_;
  g_runState = StopRequested;
  Deliver(3.5, 8);
  EXPECT_EQ(AudioCapture.lastSampleTime.load(), 0.0);
  EXPECT_EQ(AudioCapture.capturedBytes.load(), 0);
  EXPECT_EQ(FileLength(), 0);
}

TEST_F(AudioWindow, SkipsASampleWhoseDataCannotBeRead) {
  // The time lies inside the window, so only the empty span keeps the count at zero.
  BytesSample unreadable(std::vector<std::uint8_t>(8), false);
  AudioCapture.SampleCB(3.0, &unreadable);
  EXPECT_EQ(AudioCapture.lastSampleTime.load(), 3.0);
  EXPECT_EQ(AudioCapture.capturedBytes.load(), 0);
}

TEST_F(AudioWindow, AFullDiskFailsTheJobInsteadOfEndingTheProcess) {
  // On Linux this device opens normally but refuses written data with a disk-full error.
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  AudioCapture.audioFile = full;
  // A small write could sit in the stdio buffer and seem to succeed; the error appears only when
  // data reaches the device.
  Deliver(3.0, 4096);
  EXPECT_TRUE(AudioCapture.writeFailed.load());
  EXPECT_EQ(g_runState.load(), StopRequested);
  EXPECT_EQ(AudioCapture.capturedBytes.load(), 0);
  AudioCapture.audioFile = file_;
  std::fclose(full);
}

// --- PreviewCapture -------------------------------------------------------

// A picture sample that keeps its picture, as the decoder's do, or cannot.
class KeepingSample final : public BytesSample {
 public:
  explicit KeepingSample(bool keeps)
      : BytesSample(testing::MakeDecodedPicture(2, 2, testing::NumberedPixel)), keeps_(keeps) {}
  std::unique_ptr<KeptPicture> Keep() override {
    if (!keeps_) return nullptr;
    auto kept = std::make_unique<testing::KeptDecodedPicture>(bytes_, 2, 2);
    lastKept = kept.get();
    return kept;
  }

  // Not owned: Keep gives the picture to its caller, so this address serves only for comparison
  // and dangles once that owner lets go.
  KeptPicture* lastKept = nullptr;

 private:
  bool keeps_;
};

// The capture only keeps the last picture that can be kept, for Preview to
// make for its box; forgetting it lets it go.
TEST(PreviewPicture, KeepsTheLastPictureThatCanBeKept) {
  KeepingSample first(true);
  KeepingSample unkeepable(false);
  KeepingSample second(true);
  struct Step {
    KeepingSample* sample;
    KeepingSample* kept;
  };
  for (const Step step : {Step{&first, &first}, Step{&unkeepable, &first}, Step{nullptr, &first},
                          Step{&second, &second}}) {
    PreviewCapture.SampleCB(0.0, step.sample);
    // Taken after SampleCB returns and released at the end of each step, so this test never calls
    // into the capture while holding it.
    std::lock_guard lock(ImageLock());
    EXPECT_EQ(PreviewCapture.picture.get(), step.kept->lastKept);
  }
  PreviewCapture.Forget();
  std::lock_guard lock(ImageLock());
  EXPECT_EQ(PreviewCapture.picture, nullptr);
}

}  // namespace
}  // namespace qrf
