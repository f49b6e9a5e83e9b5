/*
 * Exercises the path from decoded pictures to JPEG records of a fixed size in the video file.
 * Settings become a record layout, StartJob hands that layout to a recorder and clears its
 * counters, CreateRecordStrip makes the strip image, PlaceFrame stacks transformed pictures in it,
 * and EncodeRecord searches for a quality that fits and writes the record. The steps depend on
 * that order. Apart from one test with its own recorder, the fixture's tests share VideoCapture
 * and g_runState, and work on the strip image runs under ImageLock. Busy, calm and flat pictures
 * steer the JPEG size, and with it the outcome of the search.
 */
#include "pictures/frame_coding.h"

#include <IL/il.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include "capture/sample_capture.h"
#include "job/library_state.h"
#include "pictures/image_geometry.h"
#include "pictures/image_library.h"
#include "pictures/job_context.h"
#include "pictures/picture_recorder.h"
#include "qrf/support/picture_fixtures.h"

namespace qrf {
namespace {

using testing::Bgr;
using testing::MakeDecodedPicture;
using testing::NumberedPixel;
using testing::PictureJob;
using testing::TransformDecodedFrame;
using testing::ViewerPixel;

// The first two lines are inputs, the third the expected layout. The play rate has no field of its
// own, since the test derives it as records times pictures.
struct GroupingCase {
  int frameRate, height;
  bool optimizer;
  int recordsPerSecond, picturesPerRecord, recordSize, paddedHeight;
  int boxHeight = 0;  // the chosen box, when taller than the picture
};

class PrepareRecordsTest : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(PrepareRecordsTest, GroupsASecondIntoRecords) {
  const GroupingCase& c = GetParam();
  // A boxHeight left at 0 makes the maximum the picture's own height. With a box of 120 over 60
  // rows the call gets 120 and 60 and must give 3 records of 5; 25600 / 3 drops its fraction, so a
  // record is 8533 bytes.
  const RecordLayout r = PrepareRecords({c.frameRate, 25600, c.optimizer, 80},
                                        std::max(c.boxHeight, c.height), c.height);

  EXPECT_EQ(r.picturesPerRecord, c.picturesPerRecord);
  EXPECT_EQ(r.recordSize, c.recordSize);
  EXPECT_EQ(r.recordsPerSecond, c.recordsPerSecond);
  // Pictures are taken at the rate the header's F = b x N plays them.
  EXPECT_EQ(r.playRate, c.recordsPerSecond * c.picturesPerRecord);
  // The setting is a percentage, the layout holds a fraction: 80 becomes 0.8.
  EXPECT_DOUBLE_EQ(r.accuracy, 0.8);
  // A slot of the strip is as high as the job's padded picture.
  TranscodeParams params{};
  params.targetWidth = 96;
  params.targetHeight = c.height;
  // Padding rounds up to a multiple of 16: 54 rows become 64, 72 become 80, and 64 stay as they
  // are.
  EXPECT_EQ(ComputeFrameGeometry(96, c.height, params).paddedHeight, c.paddedHeight);
}

// Without the optimizer a strip stays within 640 rows where it can: 10 pictures of 64 rows are
// exactly 640 and share one record, while 15 would be 960 and are split into 2 records of 7, which
// loses one picture a second. With the optimizer the same 15 pictures stay in one record.
INSTANTIATE_TEST_SUITE_P(Grouping, PrepareRecordsTest,
                         ::testing::Values(GroupingCase{15, 64, false, 2, 7, 12800, 64},  // F = 14
                                           GroupingCase{14, 64, false, 2, 7, 12800, 64},
                                           GroupingCase{10, 64, false, 1, 10, 25600, 64},
                                           GroupingCase{10, 128, false, 2, 5, 12800, 128},
                                           GroupingCase{15, 64, true, 1, 15, 25600, 64},
                                           GroupingCase{10, 54, false, 1, 10, 25600, 64},
                                           GroupingCase{10, 72, false, 2, 5, 12800, 80},
                                           // Settled here: a record of a height above 640 holds one
                                           // picture, frame rates are kept within 1..255.
                                           GroupingCase{10, 720, false, 10, 1, 2560, 720},
                                           GroupingCase{0, 64, false, 1, 1, 25600, 64},
                                           GroupingCase{-3, 64, true, 1, 1, 25600, 64},
                                           GroupingCase{300, 16, true, 1, 255, 25600, 16},
                                           // The box sets the rate, the picture the records:
                                           // 15 a second, not 14 in records of 7.
                                           GroupingCase{15, 60, false, 3, 5, 8533, 64, 120},
                                           GroupingCase{10, 240, false, 5, 2, 5120, 240, 480},
                                           GroupingCase{15, 21, false, 1, 15, 25600, 32, 120},
                                           GroupingCase{15, 180, false, 7, 2, 3657, 192, 240}));

// The rate in the parameter block counts units of 1024 bytes, the rate in the settings counts
// bytes.
struct RateCase {
  std::int32_t kilobytes;
  std::int32_t bytes;
};

class RecordSettingsTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(RecordSettingsTest, TakesTheBlocksValuesWithTheRateInBytes) {
  TranscodeParams params{};
  params.frameRate = 15;
  params.graphicRate = GetParam().kilobytes;
  params.graphicOptimizer = 1;
  params.compressionAccuracy = 85;
  const RecordSettings settings = RecordSettingsFor(params);
  EXPECT_EQ(settings.frameRate, 15);
  EXPECT_EQ(settings.graphicRate, GetParam().bytes);
  EXPECT_TRUE(settings.graphicOptimizer);
  EXPECT_EQ(settings.compressionAccuracy, 85);
}

// The third case is the smallest rate that overflows: INT32_MAX / 1024 + 1 is 2097152, and times
// 1024 that is 2^31, one more than an int32 can hold.
INSTANTIATE_TEST_SUITE_P(Rates, RecordSettingsTest,
                         ::testing::Values(RateCase{25, 25600}, RateCase{0, 0},
                                           // Saturated rather than wrapped into a small rate.
                                           RateCase{INT32_MAX / 1024 + 1, INT32_MAX},
                                           RateCase{INT32_MAX, INT32_MAX},
                                           RateCase{INT32_MIN, INT32_MIN}));

// Each counter and search bound first gets a value that differs from its starting value, so a
// field that StartJob forgets to reset shows up as a leftover of the previous job.
TEST(VideoCaptureStartTest, TakesTheSettingsAndStartsTheJobsCountersAndSearch) {
  VideoCaptureObject& v = VideoCapture;
  v.schedule.Start(5);
  v.slotsFilled = 9;
  v.recordsWritten = 4;
  v.smoothedRecords = 1;
  v.picturesInRecord = 3;
  v.lastSampleTime = 4;
  v.lastPercent = 40;
  v.coder.highQuality = 30;
  v.coder.lowQuality = 20;
  v.coder.highSize = 700;
  v.coder.lowSize = 600;
  v.progressEnabled = false;
  v.writeFailed = true;
  JobContext settings;
  settings.geometry.outputHeight = 64;
  // 10 pictures of 64 rows fill one record, so the play rate is 10, which is what the schedule
  // must report after the start.
  settings.records = PrepareRecords({10, 25600, false, 85}, 64, 64);
  settings.windowStart = 1.5;
  settings.windowEnd = 4.0;
  v.StartJob(settings);
  EXPECT_EQ(v.job.geometry.outputHeight, 64);
  EXPECT_DOUBLE_EQ(v.job.records.accuracy, 0.85);
  EXPECT_EQ(v.job.records.picturesPerRecord, 10);
  EXPECT_EQ(v.job.windowStart, 1.5);
  EXPECT_EQ(v.job.windowEnd, 4.0);
  // The schedule was started at 5 above; a new job must wait for its own first picture yet already
  // know its rate.
  EXPECT_FALSE(v.schedule.started());
  EXPECT_EQ(v.schedule.rate(), 10);
  EXPECT_EQ(v.slotsFilled, 0);
  EXPECT_EQ(v.recordsWritten, 0);
  EXPECT_EQ(v.smoothedRecords, 0);
  EXPECT_EQ(v.picturesInRecord, 0);
  EXPECT_EQ(v.lastSampleTime, 0.0);
  EXPECT_EQ(v.lastPercent, 0);
  EXPECT_TRUE(v.progressEnabled);
  EXPECT_FALSE(v.writeFailed);
  // The search begins with 75 as its upper quality and 1 as its lower one; sizes of 0 mean that
  // neither has been encoded yet.
  EXPECT_EQ(v.coder.highQuality, 75);
  EXPECT_EQ(v.coder.lowQuality, 1);
  EXPECT_EQ(v.coder.highSize, 0);
  EXPECT_EQ(v.coder.lowSize, 0);
  EXPECT_EQ(VideoCapture.coder.trialEncodes.load(), 0);
}

// A picture with detail everywhere, so that the JPEG size follows the quality.
Bgr BusyPixel(int x, int y) {
  // The casts keep the low eight bits, which breaks up smooth gradients. At x = 10, y = 3 blue is
  // 403 ^ 30 = 397, stored as 141; green is 50 ^ 69 = 119 and red is 90.
  return {static_cast<std::uint8_t>((x * 37 + y * 11) ^ (x * y)),
          static_cast<std::uint8_t>((x * 5) ^ (y * 23)), static_cast<std::uint8_t>(x * y * 3)};
}

// One colour everywhere compresses to a very small JPEG, which leaves room for filler even at the
// top quality.
Bgr FlatPixel(int, int) { return {10, 20, 30}; }

// The busy picture with its contrast cut: a strip that costs fewer bytes.
Bgr CalmPixel(int x, int y) {
  // Dividing by 4 squeezes 0..255 into 0..63, so the channels end up within 100..163 and cannot
  // wrap.
  const Bgr busy = BusyPixel(x, y);
  return {static_cast<std::uint8_t>(100 + busy.b / 4), static_cast<std::uint8_t>(100 + busy.g / 4),
          static_cast<std::uint8_t>(100 + busy.r / 4)};
}

// Holds the job description that Start turns into a running job. A test changes job_ before it
// calls StartWithStrip; later changes would not reach the layout the recorder already has.
class FrameCodingTest : public testing::PictureJobTest {
 protected:
  FrameCodingTest() {
    job_ =
        PictureJob{.decodedWidth = 96, .decodedHeight = 64, .targetWidth = 96, .targetHeight = 64};
  }

  // The job starts first because the strip is sized from the record layout that the start puts
  // into VideoCapture.
  void StartWithStrip() {
    Start();
    std::lock_guard lock(ImageLock());
    CreateRecordStrip(VideoCapture);
  }

  // Transforms the picture and places it into every slot, then codes the record.
  void FillAndEncode(const testing::PictureColours& colours) {
    const auto decoded = MakeDecodedPicture(job_.decodedWidth, job_.decodedHeight, colours);
    std::lock_guard lock(ImageLock());
    TransformDecodedFrame(decoded, VideoCapture.job.geometry, VideoCapture.job.transform);
    // PlaceFrame raises picturesInRecord by one, which ends the loop. EncodeRecord sets it back to
    // 0, so a test can call this again for the next record; without that reset the loop would
    // place nothing the second time.
    while (VideoCapture.picturesInRecord < VideoCapture.job.records.picturesPerRecord) {
      PlaceFrame(VideoCapture);
    }
    EncodeRecord(VideoCapture);
  }

  static int RecordSize() { return VideoCapture.job.records.recordSize; }

  // The JPEG of the strip as it stands, at quality, encoded apart from the
  // recorder.
  static std::vector<std::uint8_t> JpegAt(int quality) {
    // Takes ImageLock itself, so the tests call it while they do not hold the lock. It leaves the
    // strip bound and the JPEG quality changed in the image library's global state, so the
    // recorder has to set its own quality for each encode.
    std::lock_guard lock(ImageLock());
    ilBindImage(g_images.recordImage);
    ilSetInteger(IL_JPG_QUALITY, quality);
    // One MiB is ample for a 96 x 640 strip, whose raw pixels take 184320 bytes. ilSaveL returns
    // the number of bytes written, so the resize trims the buffer to the JPEG; a failed save
    // leaves it empty.
    std::vector<std::uint8_t> lump(1 << 20);
    lump.resize(ilSaveL(IL_JPG, lump.data(), static_cast<ILuint>(lump.size())));
    return lump;
  }

  // Takes the waiting messages out of the host's queue without blocking. A second call returns
  // just what has arrived since, so a test that needs the messages twice keeps the result.
  std::vector<platform::HostMessage> Messages() {
    std::vector<platform::HostMessage> out;
    while (auto m = host_.Wait(std::chrono::milliseconds(0))) out.push_back(*m);
    return out;
  }
};

class PlaceFrameTest : public FrameCodingTest, public ::testing::WithParamInterface<int> {};

// Each band of the strip shows its whole picture in its top rows, the
// padding below it: slot 0 at the top as a viewer sees the strip.
TEST_P(PlaceFrameTest, BandHoldsTheWholePictureAboveItsPadding) {
  const int height = GetParam();
  // Integer division rounds up to whole blocks of 16: for 54 rows, 69 / 16 is 4, which gives 64.
  const int padded = (height + 15) / 16 * 16;
  // Two pictures a second fit in one record, so the strip has exactly the two bands that the loop
  // below checks.
  job_ = PictureJob{.decodedWidth = 96,
                    .decodedHeight = height,
                    .targetWidth = 96,
                    .targetHeight = height,
                    .frameRate = 2};
  StartWithStrip();
  ASSERT_EQ(VideoCapture.job.records.picturesPerRecord, 2);
  const auto first = MakeDecodedPicture(96, height, NumberedPixel);
  // The same picture with another red value, so that a band holding the wrong picture is told
  // apart from one with shifted rows.
  const auto second = MakeDecodedPicture(96, height, [](int x, int y) {
    Bgr p = NumberedPixel(x, y);
    p.r = 0xC3;
    return p;
  });
  std::lock_guard lock(ImageLock());
  for (const auto* picture : {&first, &second}) {
    TransformDecodedFrame(*picture, VideoCapture.job.geometry, VideoCapture.job.transform);
    PlaceFrame(VideoCapture);
  }
  EXPECT_EQ(VideoCapture.picturesInRecord, 2);
  EXPECT_EQ(VideoCapture.slotsFilled, 2);
  ASSERT_EQ(testing::SizeOf(g_images.recordImage), (testing::ImageSize{96, 2 * padded}));
  for (int band = 0; band < 2; ++band) {
    const std::uint8_t red = band == 0 ? 0x5A : 0xC3;
    for (int y = 0; y < padded; ++y) {
      SCOPED_TRACE(::testing::Message() << "band " << band << " row " << y);
      // The padding mirrors the picture's last rows. With 54 rows, row 54 repeats row 53 and row
      // 63 repeats row 44.
      const int from = y < height ? y : 2 * height - 1 - y;
      // The row is offset by whole padded bands, not by picture heights: the second picture of 54
      // rows starts at row 64. Blue carries the source row and green the column, here 7.
      const Bgr pixel = ViewerPixel(g_images.recordImage, 7, band * padded + y);
      EXPECT_EQ(pixel.b, from);
      EXPECT_EQ(pixel.g, 7);
      EXPECT_EQ(pixel.r, red);
    }
  }
}

// 54 and 72 need 10 and 8 rows of padding; 64 needs none and covers the case where the mirror is
// not used.
INSTANTIATE_TEST_SUITE_P(Heights, PlaceFrameTest, ::testing::Values(54, 72, 64));

TEST_F(FrameCodingTest, RecordIsExactlyRecordSizeAndItsJpegDecodesToTheStrip) {
  job_.frameRate = 10;  // 10 pictures of 64 rows: 96 x 640
  StartWithStrip();
  for (int record = 0; record < 3; ++record) FillAndEncode(BusyPixel);

  const int recordSize = RecordSize();
  ASSERT_EQ(recordSize, 25600);
  const auto file = testing::FileBytes(video_);
  // Records have one fixed size whatever their JPEG's length, so record n starts at n times
  // recordSize.
  ASSERT_EQ(file.size(), 3u * recordSize);
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    const auto record = testing::ReadRecord(file, recordSize, index);
    ASSERT_TRUE(record);
    // The first 3 bytes hold the JPEG's length, which leaves 25597 for the JPEG. At an accuracy of
    // 0.8 its size must reach at least 20477.6, so the band is 20478 to 25597 bytes.
    EXPECT_LE(record->lengthField, static_cast<std::uint32_t>(recordSize - 3));
    EXPECT_GE(record->lengthField, 0.8 * (recordSize - 3));
    const auto jpeg = testing::DecodeJpeg(record->bytes.data() + 3, record->lengthField);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->size, (testing::ImageSize{96, 640}));
  }
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(g_runState, Running);
  EXPECT_GE(VideoCapture.coder.chosenQuality, 1);
  EXPECT_LE(VideoCapture.coder.chosenQuality, 99);
}

// A record after the first starts at the last record's quality; when the
// strip is the same, that quality fits and the one above it overflows.
TEST_F(FrameCodingTest, AlikeRecordsNeedTwoTrialEncodesEach) {
  StartWithStrip();
  FillAndEncode(BusyPixel);
  // The counter runs on through the job, so the first record's search is subtracted before the
  // later five are judged.
  const int first = VideoCapture.coder.trialEncodes.load();
  for (int record = 0; record < 5; ++record) FillAndEncode(BusyPixel);
  const int later = VideoCapture.coder.trialEncodes.load() - first;
  EXPECT_EQ(later, 5 * 2) << "first record took " << first;
}

TEST_F(FrameCodingTest, FirstRecordTriesQuality75BeforeClimbingToTheTop) {
  job_.compressionAccuracy = 0;  // the first size that fits lands in the band
  job_.graphicRate = 1 << 20;
  StartWithStrip();
  FillAndEncode(BusyPixel);
  EXPECT_EQ(VideoCapture.coder.chosenQuality, 99);
  // Two encodes are enough: 75 fits with room to spare, and the search then goes straight to 99
  // rather than up in single steps.
  EXPECT_EQ(VideoCapture.coder.trialEncodes.load(), 2);
}

struct HighestFitCase {
  const char* name;
  int compressionAccuracy;
  int graphicRate;  // bytes per second: one record of 10 pictures a second
  std::vector<testing::PictureColours> records;
};

// Makes GoogleTest print the case's name in failures, in place of its default output for a struct
// without a printer.
void PrintTo(const HighestFitCase& c, std::ostream* out) { *out << c.name; }

class HighestFitTest : public FrameCodingTest,
                       public ::testing::WithParamInterface<HighestFitCase> {};

// Whatever band the search lands in first, each record keeps the highest
// quality whose JPEG fits the room: the quality above it overflows, by an
// encode of the same strip apart from the recorder, unless it is the top.
TEST_P(HighestFitTest, RecordKeepsTheHighestQualityThatFits) {
  const HighestFitCase& c = GetParam();
  job_.frameRate = 10;  // 10 pictures of 64 rows: 96 x 640
  job_.compressionAccuracy = c.compressionAccuracy;
  job_.graphicRate = c.graphicRate;
  StartWithStrip();
  // The length field's 3 bytes are not available to the JPEG.
  const int room = RecordSize() - 3;
  for (std::size_t index = 0; index < c.records.size(); ++index) {
    SCOPED_TRACE(::testing::Message() << "record " << index);
    FillAndEncode(c.records[index]);
    // The file is read again after each record, because it has grown by one record since the last
    // pass.
    const auto record =
        testing::ReadRecord(testing::FileBytes(video_), RecordSize(), static_cast<int>(index));
    ASSERT_TRUE(record);
    const int quality = VideoCapture.coder.chosenQuality;
    EXPECT_LE(record->lengthField, static_cast<std::uint32_t>(room));
    const std::vector<std::uint8_t> jpeg = JpegAt(quality);
    // Encoding the same strip at the same quality gives the same bytes, so this proves that the
    // stored JPEG belongs to chosenQuality and not to another trial of the search.
    ASSERT_EQ(record->lengthField, jpeg.size()) << "quality " << quality;
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), record->bytes.begin() + 3));
    if (quality < 99) {
      // One step higher must exceed the room, otherwise the search stopped too early. At 99 there
      // is no higher quality to try.
      EXPECT_GT(JpegAt(quality + 1).size(), static_cast<std::size_t>(room))
          << "quality " << quality;
    }
  }
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(g_runState, Running);
}

// The records' order matters, since each search starts from the quality of the record before:
// going from calm to busy makes it descend, from busy to calm makes it climb. In
// TopFitsBelowTheBand the band begins near 838859 bytes, several times the strip's 184320 raw
// bytes, so the search has to settle for quality 99.
INSTANTIATE_TEST_SUITE_P(
    Records, HighestFitTest,
    ::testing::Values(
        HighestFitCase{"AlikeRecords", 80, 25600, {BusyPixel, BusyPixel, BusyPixel}},
        HighestFitCase{"BusierThenCalmer", 80, 25600, {CalmPixel, BusyPixel, CalmPixel, BusyPixel}},
        HighestFitCase{"SmallRoom", 80, 12800, {BusyPixel, CalmPixel, BusyPixel}},
        HighestFitCase{"TopFitsBelowTheBand", 80, 1 << 20, {BusyPixel, CalmPixel}},
        HighestFitCase{"AnySizeInTheBand", 0, 25600, {BusyPixel, CalmPixel, BusyPixel}},
        // Only exactly the room is in the band: the search ends below it.
        HighestFitCase{"FullAccuracy", 100, 25600, {BusyPixel, CalmPixel}}),
    [](const ::testing::TestParamInfo<HighestFitCase>& test) { return test.param.name; });

TEST_F(FrameCodingTest, StripBelowTheBandAtQuality99GetsFillerFromItsPixels) {
  StartWithStrip();
  FillAndEncode(FlatPixel);
  EXPECT_EQ(VideoCapture.coder.chosenQuality, 99);
  const auto file = testing::FileBytes(video_);
  ASSERT_EQ(file.size(), static_cast<std::size_t>(RecordSize()));
  const auto record = testing::ReadRecord(file, RecordSize(), 0);
  ASSERT_TRUE(record);
  // Confirms that the JPEG really misses the band; otherwise the filler check would not cover the
  // case it is meant for.
  ASSERT_LT(record->lengthField, 0.8 * (RecordSize() - 3));
  // The filler starts with the strip's first raw pixels.
  const std::size_t filler = 3 + record->lengthField;
  // The strip stores blue, green, red, and its pixels are alike, so the filler repeats these three
  // bytes.
  const std::uint8_t pattern[3] = {10, 20, 30};
  for (std::size_t i = 0; i < 4096; ++i) ASSERT_EQ(record->bytes[filler + i], pattern[i % 3]) << i;
}

TEST_F(FrameCodingTest, StripTooLargeAtQuality1FailsTheRateAndStops) {
  job_.graphicRate = 400;  // 400 bytes a record
  StartWithStrip();
  FillAndEncode(BusyPixel);

  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, static_cast<std::uint32_t>(WM_TRANSCODE_FAILED));
  EXPECT_EQ(messages[0].wParam, static_cast<std::uintptr_t>(FAIL_RATE_TOO_LOW));
  EXPECT_EQ(messages[0].lParam, 0);
  EXPECT_EQ(g_runState, StopRequested);
  EXPECT_EQ(VideoCapture.coder.chosenQuality, 1);
  // The strip counts as used up even when its record fails.
  EXPECT_EQ(VideoCapture.picturesInRecord, 0);

  const auto file = testing::FileBytes(video_);
  ASSERT_EQ(file.size(), 400u);  // the length field, then the JPEG cut at the room
  const auto record = testing::ReadRecord(file, 400, 0);
  // The length field keeps the JPEG's full size, although just 397 of its bytes fit behind the 3
  // of the field. A length above 397 therefore marks a record that was cut.
  EXPECT_GT(record->lengthField, 397u);
  EXPECT_EQ(record->bytes[3], 0xFF);  // a JPEG's start-of-image marker
  EXPECT_EQ(record->bytes[4], 0xD8);
}

TEST_F(FrameCodingTest, FailedWriteMarksTheJobAndStopsIt) {
  // Opening this device succeeds but writing to it reports a full disk, which provokes a write
  // error without filling a real one.
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  StartWithStrip();
  // Swapped in after the start, so the job is set up normally and the failure falls on the record.
  VideoCapture.videoFile = full;
  FillAndEncode(BusyPixel);
  EXPECT_TRUE(VideoCapture.writeFailed);
  EXPECT_EQ(g_runState, StopRequested);
  EXPECT_TRUE(Messages().empty());  // the conversion loop reports it
  // The recorder must let go of the file before it is closed, or VideoCapture would keep a
  // dangling pointer.
  VideoCapture.videoFile = nullptr;
  std::fclose(full);
}

TEST_F(FrameCodingTest, RecordTooLargeForItsLengthFieldFailsTheJob) {
  // A 3-byte length field counts to 16777215, far below this rate of 2^30 bytes. The optimizer
  // keeps one record a second, so the rate is not divided into smaller records, and the flat
  // picture's small JPEG shows that the record's size alone is enough to fail.
  job_.graphicRate = 1 << 30;
  job_.graphicOptimizer = true;
  StartWithStrip();
  FillAndEncode(FlatPixel);
  EXPECT_TRUE(VideoCapture.writeFailed);
  EXPECT_EQ(g_runState, StopRequested);
  EXPECT_TRUE(testing::FileBytes(video_).empty());
}

// A recorder of its own on a context of plain values: it writes to its own
// file, posts to its own window and stops only its own job, whatever the
// library's state word and capture objects hold.
TEST_F(FrameCodingTest, RecorderWorksOnItsContextAlone) {
  struct Case {
    const char* what;
    std::int32_t graphicRate;  // bytes per second
    std::size_t fileBytes;
    bool rateTooLow;
  };
  const Case cases[] = {{"fits", 25600, 25600, false}, {"rate too low", 400, 400, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // Stands in for g_runState. It is declared before the context and recorder that refer to it,
    // so it outlives them.
    std::atomic<std::int32_t> state{Running};
    TranscodeParams params{};
    params.targetWidth = 96;
    params.targetHeight = 64;
    params.fitWhole = 1;
    JobContext context;
    context.run = RunFlag(state);
    context.hostWindow = host_.window();
    context.transform = PictureTransformFor(params);
    context.geometry = ComputeFrameGeometry(96, 64, params);
    context.records = PrepareRecords({10, c.graphicRate, false, 80}, 64, 64);
    context.windowEnd = 10.0;
    // Saved before the recorder runs and compared afterwards, to prove that neither the library's
    // state nor the capture's slot count moved.
    const std::int32_t libraryState = g_runState;
    const std::int64_t captureSlots = VideoCapture.slotsFilled;
    PictureRecorder recorder;
    recorder.videoFile = file;
    recorder.StartJob(context);

    const auto decoded = MakeDecodedPicture(96, 64, BusyPixel);
    {
      // The recorder is separate but the strip image is still the shared one, so the lock is
      // needed here too. The block releases it before the results are checked.
      std::lock_guard lock(ImageLock());
      CreateRecordStrip(recorder);
      TransformDecodedFrame(decoded, recorder.job.geometry, recorder.job.transform);
      while (recorder.picturesInRecord < recorder.job.records.picturesPerRecord) {
        PlaceFrame(recorder);
      }
      EncodeRecord(recorder);
    }
    EXPECT_EQ(testing::FileBytes(file).size(), c.fileBytes);
    // A record cut at the room still puts its 400 bytes into the file but does not count as
    // written.
    EXPECT_EQ(recorder.recordsWritten, c.rateTooLow ? 0 : 1);
    EXPECT_EQ(state, c.rateTooLow ? StopRequested : Running);
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), c.rateTooLow ? 1u : 0u);
    if (c.rateTooLow) {
      EXPECT_EQ(messages[0].wParam, static_cast<std::uintptr_t>(FAIL_RATE_TOO_LOW));
    }
    EXPECT_EQ(g_runState, libraryState);
    EXPECT_EQ(VideoCapture.slotsFilled, captureSlots);
    std::fclose(file);
  }
}

// The image library's write functions are global, so a set left behind by EncodeRecord would also
// affect later saves by other code. An ordinary save to memory after a record must still produce
// bytes.
TEST_F(FrameCodingTest, DefaultWriteFunctionsAreBackAfterARecord) {
  StartWithStrip();
  FillAndEncode(BusyPixel);
  std::lock_guard lock(ImageLock());
  ilBindImage(g_images.recordImage);
  std::vector<std::uint8_t> lump(1 << 20);
  EXPECT_GT(ilSaveL(IL_JPG, lump.data(), static_cast<ILuint>(lump.size())), 0u);
}

}  // namespace
}  // namespace qrf
