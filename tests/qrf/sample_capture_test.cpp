// The grabber callback objects: the window rules of AudioCapture, and
// PreviewCapture's picture in frameImage.
#include "capture/sample_capture.h"

#include <IL/il.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "job/library_state.h"
#include "pictures/image_library.h"
#include "qrf/support/picture_fixtures.h"

namespace qrf {
namespace {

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

// A decoded picture of width x height that also makes pictures on request,
// as the decoder's samples do.
class RenderingSample final : public BytesSample {
 public:
  RenderingSample(int width, int height)
      : BytesSample(testing::MakeDecodedPicture(width, height, testing::NumberedPixel)),
        width_(width),
        height_(height) {}
  std::uint8_t* Picture(const PictureRequest& request) override {
    picture_ = testing::RenderDecodedPicture(bytes_, width_, height_, request);
    return picture_.empty() ? nullptr : picture_.data();
  }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> picture_;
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
    AudioCapture.audioFile = nullptr;
    g_runState = Idle;
    std::fclose(file_);
  }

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
  AudioCapture.audioFile = file_;
  g_runState = StopRequested;
  Deliver(3.5, 8);
  EXPECT_EQ(AudioCapture.lastSampleTime.load(), 0.0);
  EXPECT_EQ(AudioCapture.capturedBytes.load(), 0);
  EXPECT_EQ(FileLength(), 0);
}

TEST_F(AudioWindow, SkipsASampleWhoseDataCannotBeRead) {
  BytesSample unreadable(std::vector<std::uint8_t>(8), false);
  AudioCapture.SampleCB(3.0, &unreadable);
  EXPECT_EQ(AudioCapture.lastSampleTime.load(), 3.0);
  EXPECT_EQ(AudioCapture.capturedBytes.load(), 0);
}

TEST_F(AudioWindow, AFullDiskFailsTheJobInsteadOfEndingTheProcess) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  AudioCapture.audioFile = full;
  Deliver(3.0, 4096);
  EXPECT_TRUE(AudioCapture.writeFailed.load());
  EXPECT_EQ(g_runState.load(), StopRequested);
  EXPECT_EQ(AudioCapture.capturedBytes.load(), 0);
  AudioCapture.audioFile = file_;
  std::fclose(full);
}

// --- PreviewCapture -------------------------------------------------------

class PreviewPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitImageLibrary();
    PreviewCapture.geometry = {};
    PreviewCapture.transform = {};
  }
  void TearDown() override { ShutImageLibrary(); }

  // frameImage's pixels as the image library holds them.
  static std::vector<std::uint8_t> FramePixels() {
    std::lock_guard lock(ImageLock());
    ilBindImage(g_images.frameImage);
    const ILubyte* data = ilGetData();
    const auto size = static_cast<std::size_t>(ilGetInteger(IL_IMAGE_SIZE_OF_DATA));
    return {data, data + size};
  }
};

TEST_F(PreviewPicture, StoresEveryPictureWithoutTheRowPadding) {
  // 3 x 2 pictures: rows of 9 bytes stored in 12.
  PreviewCapture.frameWidth = 3;
  PreviewCapture.frameHeight = 2;
  std::vector<std::uint8_t> rows(24, 0xEE);
  for (int i = 0; i < 9; ++i) {
    rows[i] = static_cast<std::uint8_t>(i + 1);
    rows[12 + i] = static_cast<std::uint8_t>(101 + i);
  }
  BytesSample sample(rows);
  PreviewCapture.SampleCB(0.0, &sample);

  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 9; ++i) expected.push_back(static_cast<std::uint8_t>(i + 1));
  for (int i = 0; i < 9; ++i) expected.push_back(static_cast<std::uint8_t>(101 + i));
  EXPECT_EQ(FramePixels(), expected);
  std::lock_guard lock(ImageLock());
  EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 3);
  EXPECT_EQ(ilGetInteger(IL_IMAGE_HEIGHT), 2);
  EXPECT_EQ(ilGetInteger(IL_IMAGE_FORMAT), IL_BGR);
}

TEST_F(PreviewPicture, KeepsThePreviousPictureWhenASampleIsShortOrUnreadable) {
  PreviewCapture.frameWidth = 2;
  PreviewCapture.frameHeight = 1;
  BytesSample first({1, 2, 3, 4, 5, 6, 0, 0});
  PreviewCapture.SampleCB(0.0, &first);
  BytesSample shortSample({9, 9, 9});
  BytesSample unreadable({9, 9, 9, 9, 9, 9, 9, 9}, false);
  PreviewCapture.SampleCB(0.04, &shortSample);
  PreviewCapture.SampleCB(0.08, &unreadable);
  EXPECT_EQ(FramePixels(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

// With a box asked for, the picture is made for it and turned; a sample that
// cannot make one is kept whole, for Preview to fit.
TEST_F(PreviewPicture, MakesThePictureForTheBoxWhenTheSampleCan) {
  PreviewCapture.frameWidth = 4;
  PreviewCapture.frameHeight = 2;
  PreviewCapture.geometry = PreviewGeometry(4, 2, 4, 4, 1, false);
  PreviewCapture.transform = {1, 0, nullptr};
  struct Case {
    bool renders;
    int width, height;
  };
  for (const Case c : {Case{true, 2, 4}, Case{false, 4, 2}}) {
    SCOPED_TRACE(c.renders);
    RenderingSample rendering(4, 2);
    BytesSample whole(testing::MakeDecodedPicture(4, 2, testing::NumberedPixel));
    PreviewCapture.SampleCB(
        0.0, c.renders ? static_cast<MediaSample*>(&rendering) : static_cast<MediaSample*>(&whole));
    std::lock_guard lock(ImageLock());
    EXPECT_EQ(PreviewCapture.fitted, c.renders);
    EXPECT_EQ(testing::SizeOf(g_images.frameImage), (testing::ImageSize{c.width, c.height}));
  }
}

}  // namespace
}  // namespace qrf
