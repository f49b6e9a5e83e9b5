#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "capture/sample_capture.h"
#include "job/library_state.h"
#include "pictures/frame_coding.h"
#include "platform/bitmap.h"
#include "qrf/support/graph_recorder.h"
#include "qrf/support/media_clips.h"
#include "qrf/support/picture_fixtures.h"

namespace qrf {
namespace {

using testing::Bgr;
using testing::FakeSample;
using testing::PictureJob;

struct Progress {
  int percent;
  bool thumbnail;
  friend bool operator==(const Progress&, const Progress&) = default;
};

void PrintTo(const Progress& p, std::ostream* os) {
  *os << p.percent << (p.thumbnail ? "+thumbnail" : "");
}

// A grey picture: each sample of a test can carry its own level.
Bgr Grey(int level) {
  const auto l = static_cast<std::uint8_t>(level);
  return {l, l, l};
}

class PictureSchedulingTest : public testing::PictureJobTest {
 protected:
  void TearDown() override {
    for (const auto& [percent, bitmap] : thumbnails_) platform::DeleteHostBitmap(bitmap);
    PictureJobTest::TearDown();
  }

  FakeSample Sample(int level) const {
    return FakeSample(testing::MakeDecodedPicture(job_.decodedWidth, job_.decodedHeight,
                                                  [level](int, int) { return Grey(level); }));
  }

  // Delivers one sample; returns how often its pixels were fetched.
  int Deliver(double time, int level = 128) {
    FakeSample sample = Sample(level);
    VideoCapture.SampleCB(time, &sample);
    return sample.pointerRequests();
  }

  // Progress messages posted so far, in order; keeps their bitmaps for checks.
  std::vector<Progress> TakeProgress() {
    std::vector<Progress> out;
    while (auto m = host_.Wait(std::chrono::milliseconds(0))) {
      EXPECT_EQ(m->message, static_cast<std::uint32_t>(WM_TRANSCODE_PROGRESS));
      out.push_back({static_cast<int>(m->wParam), m->lParam != 0});
      if (m->lParam != 0) {
        thumbnails_.emplace_back(out.back().percent, static_cast<platform::HostBitmap>(m->lParam));
      }
    }
    return out;
  }

  // The grey level of band k of record index, as decoded from ".video".
  int BandLevel(int index, int band) {
    const auto record =
        testing::ReadRecord(testing::FileBytes(video_), VideoCapture.job.records.recordSize, index);
    EXPECT_TRUE(record);
    if (!record) return -1;
    const auto jpeg = testing::DecodeJpeg(record->bytes.data() + 3, record->lengthField);
    EXPECT_TRUE(jpeg);
    if (!jpeg) return -1;
    return jpeg->at(jpeg->size.width / 2, band * VideoCapture.job.geometry.paddedHeight + 8).g;
  }

  std::vector<std::pair<int, platform::HostBitmap>> thumbnails_;
};

TEST_F(PictureSchedulingTest, FasterSourceHasPicturesSkipped) {
  job_.frameRate = 10;
  Start();
  ASSERT_EQ(VideoCapture.job.records.picturesPerRecord, 10);
  int fetched = 0;
  for (int i = 0; i < 25; ++i) fetched += Deliver(i / 25.0, 10 * i);

  // Due every 0.1 s from the first sample: 25 fps samples 0, 3, 5, 8, ...
  EXPECT_EQ(VideoCapture.slotsFilled, 10);
  EXPECT_EQ(fetched, 10);  // a skipped sample's pixels are never asked for
  EXPECT_DOUBLE_EQ(VideoCapture.lastSampleTime, 23 / 25.0);
  EXPECT_EQ(VideoCapture.picturesInRecord, 0);
  const int accepted[] = {0, 3, 5, 8, 10, 13, 15, 18, 20, 23};
  for (int band = 0; band < 10; ++band) {
    EXPECT_NEAR(BandLevel(0, band), 10 * accepted[band], 3) << "band " << band;
  }
}

TEST_F(PictureSchedulingTest, SlowerSourceHasPicturesRepeatedButConvertedOnce) {
  job_.frameRate = 10;
  Start();
  int fetched = 0;
  for (int i = 0; i <= 5; ++i) fetched += Deliver(i / 5.0, 40 * i);

  // 0, then two slots for each later sample: 11 slots from 6 pictures.
  EXPECT_EQ(fetched, 6);
  EXPECT_EQ(VideoCapture.slotsFilled, 11);
  EXPECT_EQ(VideoCapture.picturesInRecord, 1);
  EXPECT_EQ(testing::FileBytes(video_).size(),
            static_cast<std::size_t>(VideoCapture.job.records.recordSize));
  const int sampleOfBand[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5};
  for (int band = 0; band < 10; ++band) {
    EXPECT_NEAR(BandLevel(0, band), 40 * sampleOfBand[band], 3) << "band " << band;
  }
}

struct PlayRateCase {
  int frameRate, height, playRate;
};

class PlayRateTest : public PictureSchedulingTest,
                     public ::testing::WithParamInterface<PlayRateCase> {};

// The header's F can be below the chosen rate (pictures of 64 rows at 15:
// two records of 7, of 240 rows at 25: twelve of 2); the pictures are taken at F, so that played at
// F they show the source at the time they are played.
TEST_P(PlayRateTest, PicturesAreTakenAtTheRateTheFileIsPlayed) {
  const PlayRateCase& c = GetParam();
  job_.frameRate = c.frameRate;
  job_.decodedHeight = job_.targetHeight = c.height;
  Start();
  ASSERT_EQ(VideoCapture.job.records.playRate, c.playRate);
  for (int i = 0; i < 50; ++i) Deliver(i / 25.0, 5 * i);  // 2 s at 25 a second
  const int perRecord = VideoCapture.job.records.picturesPerRecord;
  ASSERT_GE(VideoCapture.recordsWritten, 3);
  for (int slot = 0; slot < VideoCapture.recordsWritten * perRecord; ++slot) {
    // The first picture at or after slot / F.
    const int picture = static_cast<int>(std::ceil(slot * 25.0 / c.playRate - 0.02));
    EXPECT_NEAR(BandLevel(slot / perRecord, slot % perRecord), 5 * picture, 3) << "slot " << slot;
  }
}

INSTANTIATE_TEST_SUITE_P(BelowTheChosenRate, PlayRateTest,
                         ::testing::Values(PlayRateCase{15, 64, 14}, PlayRateCase{25, 240, 24},
                                           PlayRateCase{30, 200, 30}));

// Across a gap the slots hold the picture before it, as a player of the
// source shows it, and the picture after it starts at its own time.
TEST_F(PictureSchedulingTest, AGapHoldsThePictureBeforeIt) {
  job_.frameRate = 10;
  Start();
  VideoCapture.StartJob(VideoCapture.job, 0.1);  // a source at 10 a second
  Deliver(0.0, 40);
  Deliver(0.1, 80);
  Deliver(0.5, 160);  // nothing for 0.4 s
  for (int i = 6; i < 10; ++i) Deliver(i / 10.0, 200);
  ASSERT_EQ(VideoCapture.recordsWritten, 1);
  const int levels[] = {40, 80, 80, 80, 80, 160, 200, 200, 200, 200};
  for (int band = 0; band < 10; ++band) {
    EXPECT_NEAR(BandLevel(0, band), levels[band], 3) << "band " << band;
  }
}

struct LastPictureCase {
  const char* what;
  double sourceRate;
  double windowEnd;
  double soundLength;  // seconds of the file
  std::int64_t slotsBefore, slotsAfter;
};

class LastPictureTest : public PictureSchedulingTest,
                        public ::testing::WithParamInterface<LastPictureCase> {};

// The last picture lasts while it is shown and while the sound lasts, and
// the last record is kept whole, its empty slots holding it.
TEST_P(LastPictureTest, FillsTheSlotsDueWhileItIsShownAndTheLastRecord) {
  const LastPictureCase& c = GetParam();
  job_.frameRate = 10;
  job_.windowEnd = c.windowEnd;
  Start();
  for (int i = 0; i / c.sourceRate < 1.85; ++i) Deliver(i / c.sourceRate, 5 * i);
  EXPECT_EQ(VideoCapture.slotsFilled, c.slotsBefore);
  VideoCapture.FinishSchedule(c.soundLength);
  EXPECT_EQ(VideoCapture.slotsFilled, c.slotsAfter);
  EXPECT_EQ(VideoCapture.recordsWritten, c.slotsAfter / 10);
  EXPECT_EQ(VideoCapture.picturesInRecord, 0);
  // The last slot holds the last picture made.
  const auto lastMade = static_cast<int>(c.slotsBefore - 1);
  EXPECT_NEAR(BandLevel(VideoCapture.recordsWritten - 1, 9),
              BandLevel(lastMade / 10, lastMade % 10), 3);
}

INSTANTIATE_TEST_SUITE_P(Sources, LastPictureTest,
                         ::testing::Values(
                             // 0 to 1.8 s: slots up to 1.8 s, then the one at 1.9 s, before 2.0 s.
                             LastPictureCase{"slower", 5, 10, 0, 19, 20},
                             // 0 to 0.96 s... 1.84 s: the slot at 1.9 s belongs to the picture
                             // after, but the record is kept, the slot holding 1.84 s.
                             LastPictureCase{"faster", 25, 10, 0, 19, 20},
                             // The window ends before the last picture would.
                             LastPictureCase{"slower_in_a_window", 5, 1.85, 0, 19, 20},
                             // Sound to 3.45 s: held to 3.4 s, and to the record's end.
                             LastPictureCase{"sound_longer", 5, 10, 3.45, 19, 40},
                             LastPictureCase{"sound_shorter", 5, 10, 1.0, 19, 20},
                             // One picture under a second of sound.
                             LastPictureCase{"one_picture", 0.5, 10, 1.0, 1, 10}),
                         [](const auto& instance) { return std::string(instance.param.what); });

struct HeldPictureCase {
  double first;             // the window's first picture; the window starts at 2
  double origin;            // where slot 0 falls
  std::vector<int> levels;  // of the first record's bands
};

class HeldPictureTest : public PictureSchedulingTest,
                        public ::testing::WithParamInterface<HeldPictureCase> {};

// The decoder hands over the picture shown when the window starts before
// the window's first: it is made, and where the first comes a whole slot
// or more later (a trim inside a gap), the schedule starts at the window
// and that picture fills the slots before the first. A first picture
// within a slot of the start starts the schedule itself.
TEST_P(HeldPictureTest, ThePictureBeforeTheWindowIsHeldIntoIt) {
  const HeldPictureCase& c = GetParam();
  job_.windowStart = 2.0;
  job_.frameRate = 10;
  job_.previewInterval = 1;
  Start();
  VideoCapture.StartJob(VideoCapture.job, 0.1);  // a source at 10 a second
  EXPECT_EQ(Deliver(1.0, 40), 1);
  EXPECT_DOUBLE_EQ(VideoCapture.lastSampleTime, 1.0);
  EXPECT_FALSE(VideoCapture.schedule.started());
  EXPECT_EQ(VideoCapture.slotsFilled, 0);
  EXPECT_TRUE(TakeProgress().empty());

  for (double t = c.first; t < c.origin + 1.0; t += 0.1) Deliver(t, 200);
  EXPECT_DOUBLE_EQ(VideoCapture.schedule.DueTime(0), c.origin);
  ASSERT_GE(VideoCapture.recordsWritten, 1);
  for (int band = 0; band < 10; ++band) {
    EXPECT_NEAR(BandLevel(0, band), c.levels[static_cast<std::size_t>(band)], 3) << "band " << band;
  }
}

INSTANTIATE_TEST_SUITE_P(
    TrimStarts, HeldPictureTest,
    ::testing::Values(HeldPictureCase{2.45, 2.0, {40, 40, 40, 40, 40, 200, 200, 200, 200, 200}},
                      HeldPictureCase{2.05, 2.05, std::vector<int>(10, 200)}));

TEST_F(PictureSchedulingTest, SamplesAfterTheWindowAreIgnored) {
  job_.windowEnd = 1.0;
  Start();
  Deliver(0.0);
  EXPECT_EQ(Deliver(1.5), 0);
  EXPECT_EQ(VideoCapture.slotsFilled, 1);
  EXPECT_DOUBLE_EQ(VideoCapture.lastSampleTime, 1.5);
}

TEST_F(PictureSchedulingTest, ProgressAtEveryStepOnceWithAThumbnail) {
  job_.windowEnd = 100.0;
  job_.frameRate = 1;
  job_.previewInterval = 5;
  Start();
  for (const double t : {0.0, 3.0, 12.0, 15.0, 15.5, 17.0, 20.0, 45.0}) Deliver(t);
  EXPECT_EQ(TakeProgress(), (std::vector<Progress>{{15, true}, {20, true}, {45, true}}));
  EXPECT_EQ(VideoCapture.lastPercent, 45);
}

TEST_F(PictureSchedulingTest, ThumbnailIsTheOutputPictureTopRowFirst) {
  job_.windowEnd = 1.0;
  job_.previewInterval = 1;
  job_.decodedHeight = 24;  // 24 rows, padded to 32
  job_.targetHeight = 24;
  Start();
  FakeSample sample(testing::MakeDecodedPicture(32, 24, [](int, int y) {
    return y == 0 ? Bgr{0, 0, 255} : Grey(0);
  }));
  VideoCapture.SampleCB(0.0, &sample);
  VideoCapture.SampleCB(0.5, &sample);
  ASSERT_EQ(TakeProgress(), (std::vector<Progress>{{50, true}}));
  const platform::HostBitmapView view = platform::ViewHostBitmap(thumbnails_[0].second);
  ASSERT_EQ(view.width, 32);
  ASSERT_EQ(view.height, 24);              // not the padding rows
  EXPECT_EQ(view.pixels[0], 0xFFFF0000u);  // red top row
  EXPECT_EQ(view.pixels[32], 0xFF000000u);
}

struct EndCase {
  int previewInterval;
  std::optional<Progress> posted;
};

class WindowEndTest : public PictureSchedulingTest,
                      public ::testing::WithParamInterface<EndCase> {};

// A sample exactly at the end gives 100, which only the job's end may post.
TEST_P(WindowEndTest, SampleAtTheEndIsPostedAs99) {
  job_.windowEnd = 4.0;
  job_.previewInterval = GetParam().previewInterval;
  Start();
  Deliver(0.0);
  Deliver(4.0);
  const auto progress = TakeProgress();
  if (GetParam().posted) {
    EXPECT_EQ(progress, std::vector<Progress>{*GetParam().posted});
    EXPECT_EQ(VideoCapture.lastPercent, 99);
  } else {
    EXPECT_TRUE(progress.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Intervals, WindowEndTest,
                         ::testing::Values(EndCase{1, Progress{99, true}},
                                           EndCase{5, Progress{99, false}},
                                           EndCase{4, Progress{99, false}},
                                           EndCase{100, Progress{99, false}},
                                           EndCase{3, std::nullopt}));

TEST_F(PictureSchedulingTest, IntervalBelowOneCountsAsOne) {
  job_.windowEnd = 100.0;
  job_.frameRate = 1;
  job_.previewInterval = 0;
  Start();
  for (const double t : {0.0, 1.0, 2.0, 2.5, 7.0}) Deliver(t);
  EXPECT_EQ(TakeProgress(), (std::vector<Progress>{{1, true}, {2, true}, {7, true}}));
}

TEST_F(PictureSchedulingTest, WindowOfNoLengthPostsNoProgress) {
  job_.windowStart = 5.0;
  job_.windowEnd = 5.0;
  job_.previewInterval = 1;
  Start();
  Deliver(5.0);
  EXPECT_EQ(VideoCapture.slotsFilled, 0);  // no slot lies inside it
  EXPECT_TRUE(TakeProgress().empty());
}

TEST_F(PictureSchedulingTest, FrameRateBelowOneTakesOnePictureASecond) {
  job_.frameRate = 0;
  Start();
  for (int i = 0; i < 10; ++i) Deliver(i * 0.25);
  EXPECT_EQ(VideoCapture.slotsFilled, 3);  // 0, 1 and 2 s
  EXPECT_EQ(testing::FileBytes(video_).size(), 3u * VideoCapture.job.records.recordSize);
}

TEST_F(PictureSchedulingTest, SamplesAreIgnoredOnceAStopIsRequested) {
  job_.previewInterval = 1;
  Start();
  for (int i = 0; i < 5; ++i) Deliver(i * 0.1);  // half a record
  TakeProgress();
  RequestStop();
  for (int i = 5; i < 30; ++i) EXPECT_EQ(Deliver(i * 0.1), 0);
  EXPECT_EQ(VideoCapture.slotsFilled, 5);
  EXPECT_EQ(VideoCapture.picturesInRecord, 5);
  EXPECT_DOUBLE_EQ(VideoCapture.lastSampleTime, 0.4);
  EXPECT_TRUE(testing::FileBytes(video_).empty());
  EXPECT_TRUE(TakeProgress().empty());
}

TEST_F(PictureSchedulingTest, RecordThatStopsTheJobEndsTheSample) {
  job_.graphicRate = 100;  // not even quality 1 fits
  job_.frameRate = 1;
  job_.previewInterval = 1;
  Start();
  Deliver(0.0);
  Deliver(5.0);  // five slots fall due, but the first record stops the job
  EXPECT_EQ(g_runState, StopRequested);
  EXPECT_EQ(testing::FileBytes(video_).size(), 100u);
  int failures = 0;
  while (auto m = host_.Wait(std::chrono::milliseconds(0))) {
    failures += m->message == WM_TRANSCODE_FAILED;
    if (m->message == WM_TRANSCODE_PROGRESS && m->lParam) {
      platform::DeleteHostBitmap(static_cast<platform::HostBitmap>(m->lParam));
    }
  }
  EXPECT_EQ(failures, 1);
}

TEST_F(PictureSchedulingTest, SampleWithoutUsablePixelsIsIgnored) {
  Start();
  FakeSample failing = Sample(1);
  failing.MakeUnreadable();
  VideoCapture.SampleCB(0.0, &failing);
  FakeSample shortSample = Sample(1);
  shortSample.ClaimLength(32 * 32 * 3 - 1);
  VideoCapture.SampleCB(0.1, &shortSample);
  VideoCapture.SampleCB(0.2, nullptr);
  EXPECT_EQ(VideoCapture.slotsFilled, 0);
  EXPECT_FALSE(VideoCapture.schedule.started());
}

TEST_F(PictureSchedulingTest, NothingIsTakenWithoutAVideoFile) {
  Start();
  VideoCapture.videoFile = nullptr;
  Deliver(0.0);
  EXPECT_EQ(VideoCapture.slotsFilled, 0);
  EXPECT_TRUE(VideoCapture.schedule.started());  // the schedule still starts
}

// --- real clips through the decoding graph --------------------------------

// The number drawn on the picture in band k of a decoded record: its top
// outputHeight rows, bottom-up as the clips' reader wants them.
int BandPictureNumber(const testing::DecodedJpeg& strip, int band, int height) {
  const int width = strip.size.width;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * 3 * height);
  const int top = band * VideoCapture.job.geometry.paddedHeight;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Bgr p = strip.at(x, top + y);
      std::uint8_t* out = &rows[(static_cast<std::size_t>(height - 1 - y) * width + x) * 3];
      out[0] = p.b;
      out[1] = p.g;
      out[2] = p.r;
    }
  }
  return testing::PictureNumber(rows.data(), width, height, static_cast<std::size_t>(width) * 3);
}

class ClipConversion : public PictureSchedulingTest,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P(ClipConversion, RecordsHoldTheClipsPicturesAtTheFrameRate) {
  ResultCode status = kFail;
  auto graph = RenderSourceFile(testing::MediaPath(GetParam()), true, &status);
  ASSERT_TRUE(graph) << status;
  const PictureFormat format = graph->VideoFormat();
  const std::optional<std::int64_t> duration = graph->Duration();
  ASSERT_TRUE(duration);
  testing::SampleRecorder sound;
  graph->SetCallback(Grabber::Video, &VideoCapture);
  graph->SetCallback(Grabber::Audio, &sound);

  // Pictures 120 rows high (the box is wide enough for the 2:1 pixels of
  // odd_size.avi), padded to 128 rows: 5 to a record, 2 records a second.
  job_ = PictureJob{.decodedWidth = format.width,
                    .decodedHeight = format.height,
                    .targetWidth = 320,
                    .targetHeight = 120,
                    .frameRate = 10,
                    .previewInterval = 10,
                    .windowEnd = static_cast<double>(*duration) / 1e7};
  Start();
  ASSERT_EQ(VideoCapture.job.geometry.outputHeight, 120);
  ASSERT_EQ(VideoCapture.job.records.picturesPerRecord, 5);
  ASSERT_TRUE(testing::RunToCompletion(*graph, 0, *duration));
  graph.reset();  // no callback runs after this

  const auto file = testing::FileBytes(video_);
  const int recordSize = VideoCapture.job.records.recordSize;
  ASSERT_EQ(file.size() % recordSize, 0u);
  const int records = static_cast<int>(file.size() / recordSize);
  EXPECT_GE(records, 5);
  std::vector<int> numbers;
  for (int index = 0; index < records; ++index) {
    const auto record = testing::ReadRecord(file, recordSize, index);
    ASSERT_LE(record->lengthField, static_cast<std::uint32_t>(recordSize - 3));
    const auto strip = testing::DecodeJpeg(record->bytes.data() + 3, record->lengthField);
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->size, (testing::ImageSize{VideoCapture.job.geometry.outputWidth, 5 * 128}));
    for (int band = 0; band < 5; ++band) numbers.push_back(BandPictureNumber(*strip, band, 120));
  }
  // 25 pictures a second sampled at 10: slot j holds the picture due at j / 10 s
  // from the first, also where the container's rounding puts a picture a
  // hair before its slot.
  for (std::size_t j = 0; j < numbers.size(); ++j) {
    const int expected =
        numbers[0] + static_cast<int>(std::ceil(2.5 * static_cast<double>(j) - 1e-9));
    EXPECT_EQ(numbers[j], expected) << "slot " << j;
  }

  const auto progress = TakeProgress();
  ASSERT_FALSE(progress.empty());
  for (std::size_t i = 0; i < progress.size(); ++i) {
    EXPECT_TRUE(progress[i].percent >= 10 && progress[i].percent <= 99) << progress[i].percent;
    EXPECT_TRUE(progress[i].thumbnail || progress[i].percent == 99);
    if (i > 0) {
      EXPECT_GT(progress[i].percent, progress[i - 1].percent);
    }
  }
  const platform::HostBitmapView thumbnail = platform::ViewHostBitmap(thumbnails_.back().second);
  EXPECT_EQ(thumbnail.width, VideoCapture.job.geometry.outputWidth);
  EXPECT_EQ(thumbnail.height, VideoCapture.job.geometry.outputHeight);
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipConversion,
                         ::testing::Values("clip.avi", "clip.mpg", "clip.flv", "clip.wmv",
                                           "clip.rm", "clip.mov", "clip.vob", "clip.mp4",
                                           "clip.m4v", "odd_size.avi"),
                         [](const auto& instance) {
                           std::string name = instance.param;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

}  // namespace
}  // namespace qrf
