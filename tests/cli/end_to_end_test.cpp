// Whole conversions of the generated clips through the five exports, each
// result read back and checked the way `qrfconv --inspect` checks it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "file_converter.h"
#include "platform/bitmap.h"
#include "platform/folders.h"
#include "platform/host_dc.h"
#include "platform/text.h"
#include "qrf/qrf.h"
#include "qrf_inspection.h"
#include "support/scratch_folder.h"

namespace qrfconv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ScratchFolder;
using testing::TestClip;

ConversionSettings Settings(int width, int height, int frameRate) {
  ConversionSettings s;
  TranscodeParams& p = s.params;
  p.targetWidth = width;
  p.targetHeight = height;
  p.fitWhole = 1;
  p.sampleRate = 22050;
  p.channels = 2;
  p.frameRate = frameRate;
  p.graphicRate = 25;
  p.compressionAccuracy = 80;
  p.previewInterval = 5;
  return s;
}

// The header values the rules give for a 320x240 source.
struct Expected {
  int width, height, perRecord, headerRate, recordSize;
};

// N pictures a record at F a second: F / N records share each second's bytes.
Expected Rules(const ConversionSettings& s, int outputWidth, int outputHeight, int perRecord,
               int rate) {
  const int bytes = s.params.graphicRate * 1024;
  return {outputWidth, outputHeight, perRecord, rate, bytes / (rate / perRecord)};
}

std::vector<std::string> TemporaryFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(platform::PrivateTempFolder())) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class EndToEnd : public ::testing::Test {
 protected:
  void TearDown() override { CloseTranscoder(); }

  // Converts and checks the parts every good result shares.
  QrfInspection Convert(const std::string& clip, const ConversionSettings& settings,
                        const std::string& name = "out.QRF") {
    const std::string destination = scratch_ / name;
    const FileOutcome outcome =
        ConvertFile(host_, TestClip(clip), destination, settings, {}, never_);
    EXPECT_EQ(outcome.result, FileResult::Converted) << clip << ": " << outcome.status;
    EXPECT_EQ(outcome.status, "Finish");
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{}) << clip;
    const QrfInspection inspection = InspectQrf(destination);
    EXPECT_TRUE(inspection.Sound()) << DescribeInspection(clip, inspection);
    return inspection;
  }

  // The messages of a job up to its last: kinds and codes of failures, and
  // the last progress value.
  std::vector<std::pair<std::uintptr_t, std::int32_t>> WaitForEnd() {
    std::vector<std::pair<std::uintptr_t, std::int32_t>> failures;
    while (const auto m = host_.Wait(60s)) {
      if (m->message == WM_TRANSCODE_FAILED) failures.emplace_back(m->wParam, m->lParam);
      if (m->message != WM_TRANSCODE_PROGRESS) continue;
      if (m->lParam) platform::DeleteHostBitmap(static_cast<platform::HostBitmap>(m->lParam));
      if (m->wParam == 100) return failures;
    }
    ADD_FAILURE() << "no 100 message";
    return failures;
  }

  std::int64_t Open(const std::string& clip, const std::string& destination) {
    std::int64_t duration = 0;
    EXPECT_EQ(NewTranscoder(host_.window(), platform::Utf8ToUtf16(TestClip(clip)).c_str(),
                            platform::Utf8ToUtf16(destination).c_str(), &duration),
              QRF_S_OK);
    return duration;
  }

  void Start(std::int64_t duration, int previewInterval = 5) {
    TranscodeParams p = Settings(96, 64, 15).params;
    p.hostWindow = host_.window();
    p.endTime = duration;
    p.previewInterval = previewInterval;
    ASSERT_EQ(Transcode(&p), 1);
  }

  ScratchFolder scratch_;
  platform::HostMessageQueue host_;
  std::atomic<bool> never_{false};
};

TEST_F(EndToEnd, EveryOfferedContainerConverts) {
  const ConversionSettings settings = Settings(96, 64, 15);
  const Expected rules = Rules(settings, 85, 64, 7, 14);  // the whole 4:3 picture in 96x64
  for (const char* clip : {"clip.avi", "clip.mpg", "clip.flv", "clip.wmv", "clip.rm", "clip.mov",
                           "clip.vob", "clip.mp4", "clip.m4v"}) {
    SCOPED_TRACE(clip);
    const QrfInspection r = Convert(clip, settings);
    EXPECT_EQ(r.width, rules.width);
    EXPECT_EQ(r.height, rules.height);
    EXPECT_EQ(r.picturesPerRecord, rules.perRecord);
    EXPECT_EQ(r.framesPerSecond, rules.headerRate);
    EXPECT_EQ(r.recordSize, rules.recordSize);
    EXPECT_EQ(r.sampleRate, 22050);
    EXPECT_EQ(r.channels, 2);
    // Three seconds of source; one record is the tolerance.
    const double record = static_cast<double>(r.picturesPerRecord) / r.framesPerSecond;
    EXPECT_NEAR(r.PictureSeconds(), 3.0, record);
    EXPECT_NEAR(r.AudioSeconds(), 3.0, record);
  }
}

TEST_F(EndToEnd, HeaderFollowsTheChosenOptions) {
  struct Case {
    const char* what;
    ConversionSettings settings;
    int width, height;
    int perRecord, rate;  // N, F
  };
  std::vector<Case> cases = {
      {"whole", Settings(96, 64, 15), 85, 64, 7, 14},
      {"screen", Settings(96, 64, 15), 96, 64, 7, 14},
      {"left", Settings(96, 64, 10), 48, 64, 10, 10},
      {"right, screen", Settings(96, 64, 12), 96, 64, 6, 12},
      {"optimizer", Settings(160, 120, 12), 160, 120, 12, 12},
      // The box's 480 rows give 10 a second; the 240-row pictures go 2 a record.
      {"no upscaling", Settings(640, 480, 10), 320, 240, 2, 10},
      {"mono, 8 kHz", Settings(128, 128, 10), 128, 96, 5, 10},
  };
  cases[1].settings.params.fitWhole = 0;
  cases[2].settings.params.rotation = 1;
  cases[3].settings.params.rotation = 3;
  cases[3].settings.params.fitWhole = 0;
  cases[4].settings.params.graphicOptimizer = 1;
  cases[5].settings.params.graphicRate = 60;
  cases[6].settings.params.channels = 1;
  cases[6].settings.params.sampleRate = 8000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QrfInspection r = Convert("clip.mp4", c.settings);
    const Expected rules = Rules(c.settings, c.width, c.height, c.perRecord, c.rate);
    EXPECT_EQ(r.width, rules.width);
    EXPECT_EQ(r.height, rules.height);
    EXPECT_EQ(r.picturesPerRecord, rules.perRecord);
    EXPECT_EQ(r.framesPerSecond, rules.headerRate);
    EXPECT_EQ(r.recordSize, rules.recordSize);
    EXPECT_EQ(r.sampleRate, c.settings.params.sampleRate);
    EXPECT_EQ(r.channels, c.settings.params.channels);
    EXPECT_EQ(r.pictureCount % r.picturesPerRecord, 0);
  }
}

// Music and other sound alone: its still picture lasts as long as the sound.
TEST_F(EndToEnd, SoundAloneConvertsOverItsStillPicture) {
  for (const char* clip : {"audio_only.mp3", "cover_art.m4a"}) {
    const QrfInspection r = Convert(clip, Settings(96, 64, 10));
    // The still lasts the whole sound (which the encoders pad a little) to
    // the end of the last record, the sound padded with silence to it.
    const double record = static_cast<double>(r.picturesPerRecord) / r.framesPerSecond;
    EXPECT_GE(r.PictureSeconds(), 3.0) << clip;
    EXPECT_LT(r.PictureSeconds(), 3.1 + record) << clip;
    EXPECT_NEAR(r.AudioSeconds(), r.PictureSeconds(), 0.1) << clip;
  }
}

TEST_F(EndToEnd, SourceChannelsLimitTheOutput) {
  const ConversionSettings settings = Settings(96, 64, 10);
  EXPECT_EQ(Convert("mono_8k.avi", settings).channels, 1);
  EXPECT_EQ(Convert("six_channels.mp4", settings).channels, 2);
}

// The capture writes the silence the decoding adds: a lead-in before sound
// that starts 0.7 s late, and the one-second hole, each to within an ADPCM
// block. The sound that starts 0.7 s late runs on past the pictures, so the
// last picture is held to its end, and both then last to the last record's
// end (one a second here).
TEST_F(EndToEnd, SoundKeepsItsTimelineInTheFile) {
  const std::pair<const char*, double> cases[] = {{"sound_late.mkv", 6.0}, {"sound_hole.mkv", 5.0}};
  for (const auto& [clip, seconds] : cases) {
    const QrfInspection r = Convert(clip, Settings(96, 64, 10));
    EXPECT_NEAR(r.PictureSeconds(), seconds, 0.001) << clip;
    EXPECT_NEAR(r.AudioSeconds(), seconds, 0.05) << clip;
  }
}

// Every picture of the clip shows its number in ten black or white blocks
// across its top quarter; red fills the second quarter.
int PictureNumber(const RecordPicture& strip, int band, int height) {
  const int top = band * ((height + 15) / 16 * 16);
  const std::uint8_t* red = strip.Pixel(strip.width / 2, top + height * 3 / 8);
  EXPECT_GT(red[0], 160);
  EXPECT_LT(red[1], 96);
  int number = 0;
  for (int bit = 0; bit < 10; ++bit) {
    const std::uint8_t* block = strip.Pixel((2 * bit + 1) * strip.width / 20, top + height / 8);
    if (block[0] + block[1] + block[2] > 3 * 128) number |= 1 << bit;
  }
  return number;
}

// A raw H.264 stream carries no times and its container no length: its
// pictures are counted from the first, so a range of it holds the same
// pictures as a timed source's.
TEST_F(EndToEnd, RangeKeepsThePicturesOfItsTimes) {
  struct Case {
    const char* clip;
    std::optional<std::int64_t> start, end;  // tenths of a second; nothing: the source's
    double seconds;
    int first, last;  // picture numbers, at 25 a second
  };
  const Case cases[] = {
      {"conversion_10s.avi", 10, 30, 2.0, 25, 75},
      {"raw_stream.h264", 10, 30, 2.0, 25, 75},
      {"raw_stream.h264", std::nullopt, std::nullopt, 5.0, 0, 125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    ConversionSettings settings = Settings(96, 64, 10);
    settings.params.silentSound = 1;  // the raw stream has no sound
    settings.startTenths = c.start;
    settings.endTenths = c.end;
    const QrfInspection r = Convert(c.clip, settings);
    EXPECT_NEAR(r.PictureSeconds(), c.seconds, 0.1);
    EXPECT_NEAR(r.AudioSeconds(), c.seconds,
                static_cast<double>(r.picturesPerRecord) / r.framesPerSecond);

    std::vector<int> numbers;
    for (std::int64_t k = 0; k < r.recordCount; ++k) {
      const std::optional<RecordPicture> strip = ReadRecordPicture(scratch_ / "out.QRF", r, k);
      ASSERT_TRUE(strip);
      for (int band = 0; band < r.picturesPerRecord; ++band) {
        numbers.push_back(PictureNumber(*strip, band, r.height));
      }
    }
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(c.seconds * 10));
    // 25 pictures a second taken at 10: one in 2.5.
    EXPECT_GE(numbers.front(), c.first);
    EXPECT_LE(numbers.front(), c.first + 1);
    EXPECT_LE(numbers.back(), c.last);
    EXPECT_GE(numbers.back(), c.last - 3);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  }
}

TEST_F(EndToEnd, EmptyDestinationFailsThenEnds) {
  const std::int64_t duration = Open("clip.mp4", "");
  Start(duration);
  const auto failures = WaitForEnd();
  EXPECT_EQ(failures,
            (std::vector<std::pair<std::uintptr_t, std::int32_t>>{{FAIL_RESULT, QRF_E_FAIL}}));
}

TEST_F(EndToEnd, StopDuringCaptureLeavesNoFiles) {
  const std::string destination = scratch_ / "out.QRF";
  const std::int64_t duration = Open("conversion_10s.avi", destination);
  Start(duration, 1);
  for (;;) {
    const auto m = host_.Wait(60s);
    ASSERT_TRUE(m);
    if (m->message != WM_TRANSCODE_PROGRESS) continue;
    if (m->lParam) platform::DeleteHostBitmap(static_cast<platform::HostBitmap>(m->lParam));
    ASSERT_LT(m->wParam, 100u) << "the job ended before it could be stopped";
    break;
  }
  StopTranscode();
  EXPECT_TRUE(WaitForEnd().empty());
  EXPECT_FALSE(fs::exists(destination));
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

TEST_F(EndToEnd, FailureAfterTheDestinationOpenedRemovesEverything) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::string destination = scratch_ / "out.QRF";
  const std::int64_t duration = Open("conversion_10s.avi", destination);
  // A pipe whose reader goes away: writing the destination fails part way.
  ASSERT_EQ(mkfifo(destination.c_str(), 0600), 0);
  Start(duration);
  std::FILE* reader = std::fopen(destination.c_str(), "rb");
  ASSERT_NE(reader, nullptr);
  char head[16];
  EXPECT_EQ(std::fread(head, 1, sizeof head, reader), sizeof head);
  std::fclose(reader);
  const auto failures = WaitForEnd();
  EXPECT_EQ(failures,
            (std::vector<std::pair<std::uintptr_t, std::int32_t>>{{FAIL_RESULT, QRF_E_FAIL}}));
  EXPECT_FALSE(fs::exists(fs::symlink_status(destination)));
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

// --- pictures as a player shows them ---------------------------------------

using Rgb = std::array<int, 3>;

// What a picture of the shape clips shows: a white disc round as shown, a
// red marker in the top left corner as shown, the background around them.
struct Shapes {
  int discLeft = INT_MAX, discRight = -1, discTop = INT_MAX, discBottom = -1;
  long markerPixels = 0;
  double markerX = 0, markerY = 0;  // centre
  Rgb background{};                 // above the disc, in the middle

  double DiscRoundness() const {
    return static_cast<double>(discRight - discLeft + 1) / (discBottom - discTop + 1);
  }
};

Shapes Measure(int width, int height, const std::function<Rgb(int x, int y)>& pixel) {
  Shapes shapes;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb p = pixel(x, y);
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
        shapes.discLeft = std::min(shapes.discLeft, x);
        shapes.discRight = std::max(shapes.discRight, x);
        shapes.discTop = std::min(shapes.discTop, y);
        shapes.discBottom = std::max(shapes.discBottom, y);
      } else if (p[0] > 180 && p[1] < 60 && p[2] < 60) {
        ++shapes.markerPixels;
        shapes.markerX += x;
        shapes.markerY += y;
      }
    }
  }
  if (shapes.markerPixels > 0) {
    shapes.markerX /= static_cast<double>(shapes.markerPixels);
    shapes.markerY /= static_cast<double>(shapes.markerPixels);
  }
  shapes.background = pixel(width / 2, height / 10);
  return shapes;
}

// The first picture of the file's first record.
Shapes FirstPicture(const std::string& path, const QrfInspection& r) {
  const std::optional<RecordPicture> strip = ReadRecordPicture(path, r, 0);
  EXPECT_TRUE(strip);
  if (!strip) return {};
  return Measure(r.width, r.height, [&](int x, int y) {
    const std::uint8_t* p = strip->Pixel(x, y);
    return Rgb{p[0], p[1], p[2]};
  });
}

Shapes BitmapPicture(platform::HostBitmap bitmap) {
  const platform::HostBitmapView view = platform::ViewHostBitmap(bitmap);
  return Measure(view.width, view.height, [&](int x, int y) {
    const std::uint32_t p = view.pixels[static_cast<std::size_t>(y) * view.width + x];
    return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
               static_cast<int>(p & 0xFF)};
  });
}

constexpr double kRoundness = 0.05;
constexpr int kColourLevels = 10;

void ExpectUprightShapes(const Shapes& shapes, int width, int height) {
  EXPECT_NEAR(shapes.DiscRoundness(), 1.0, kRoundness);
  EXPECT_GT(shapes.markerPixels, 0);
  EXPECT_LT(shapes.markerX, width / 4.0);
  EXPECT_LT(shapes.markerY, height / 4.0);
}

ConversionSettings ShapeSettings() {
  ConversionSettings settings = Settings(320, 240, 10);
  settings.params.graphicRate = 100;  // colours need a good JPEG
  return settings;
}

TEST_F(EndToEnd, PicturesComeOutAsAPlayerShowsThem) {
  struct Case {
    const char* clip;
    double aspect;  // as shown
    Rgb background;
  };
  const Case cases[] = {
      {"dvd_16x9.vob", 16.0 / 9, {0, 0, 160}},     {"ntsc_4x3.mpg", 4.0 / 3, {0, 0, 160}},
      {"portrait.mp4", 9.0 / 16, {0, 0, 160}},     {"hd_bt709.mp4", 16.0 / 9, {0, 200, 0}},
      {"full_range.mp4", 4.0 / 3, {200, 100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    const QrfInspection r = Convert(c.clip, ShapeSettings());
    // "Full image": the box shrinks to the picture's shown aspect.
    EXPECT_EQ(std::max(r.width, r.height), c.aspect > 1 ? 320 : 240);
    EXPECT_NEAR(r.width, r.height * c.aspect, 1.0);
    const Shapes shapes = FirstPicture(scratch_ / "out.QRF", r);
    ExpectUprightShapes(shapes, r.width, r.height);
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(shapes.background[channel], c.background[channel], kColourLevels) << channel;
    }
  }
}

TEST_F(EndToEnd, RotationAndFitApplyToThePictureAsShown) {
  // "Rotate Left 90" turns the upright portrait left: the marker goes to the
  // bottom left.
  ConversionSettings left = ShapeSettings();
  left.params.rotation = 1;
  QrfInspection r = Convert("portrait.mp4", left);
  EXPECT_EQ(r.width, 320);
  EXPECT_EQ(r.height, 180);
  Shapes shapes = FirstPicture(scratch_ / "out.QRF", r);
  EXPECT_NEAR(shapes.DiscRoundness(), 1.0, kRoundness);
  EXPECT_LT(shapes.markerX, r.width / 4.0);
  EXPECT_GT(shapes.markerY, r.height * 3 / 4.0);

  // "Full screen" cuts a region of the box's aspect out of the picture as
  // shown, so the disc stays round.
  ConversionSettings screen = ShapeSettings();
  screen.params.fitWhole = 0;
  r = Convert("dvd_16x9.vob", screen);
  EXPECT_EQ(r.width, 320);
  EXPECT_EQ(r.height, 240);
  shapes = FirstPicture(scratch_ / "out.QRF", r);
  EXPECT_NEAR(shapes.DiscRoundness(), 1.0, kRoundness);
}

// Where the picture lies in a bitmap: what is not the black of the bars.
struct PictureArea {
  int left = INT_MAX, top = INT_MAX, width = 0, height = 0;
};

PictureArea FindPicture(platform::HostBitmap bitmap) {
  const platform::HostBitmapView view = platform::ViewHostBitmap(bitmap);
  int right = -1, bottom = -1;
  PictureArea area;
  for (int y = 0; y < view.height; ++y) {
    for (int x = 0; x < view.width; ++x) {
      if ((view.pixels[static_cast<std::size_t>(y) * view.width + x] & 0xFFFFFF) == 0) continue;
      area.left = std::min(area.left, x);
      area.top = std::min(area.top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  area.width = right - area.left + 1;
  area.height = bottom - area.top + 1;
  return area;
}

// The preview shows what the file will hold: the picture as shown, turned
// and mirrored as the user asks, whole in the box with bars, or cut to fill
// a box of the target's shape.
TEST_F(EndToEnd, PreviewShowsThePictureAsTheFileWillHoldIt) {
  enum Marker { TopLeft, TopRight, BottomLeft, CutAway };
  struct Case {
    const char* clip;
    int rotation, mirror;
    int boxWidth, boxHeight;
    PictureArea area;
    Marker marker;
  };
  const Case cases[] = {
      {"dvd_16x9.vob", 0, 0, 160, 120, {0, 15, 160, 90}, TopLeft},     // bars above and below
      {"portrait.mp4", 0, 0, 160, 120, {46, 0, 68, 120}, TopLeft},     // upright, bars at the sides
      {"portrait.mp4", 1, 0, 160, 120, {0, 15, 160, 90}, BottomLeft},  // "Rotate Left 90"
      {"dvd_16x9.vob", 0, 1, 160, 120, {0, 15, 160, 90}, TopRight},    // mirrored left-right
      // "Full screen" with a 4:3 target: the 4:3 middle of the picture.
      {"dvd_16x9.vob", 0, QRF_PREVIEW_FILL_BOX, 160, 120, {0, 0, 160, 120}, CutAway},
      {"dvd_16x9.vob", 0, QRF_PREVIEW_FILL_BOX, 90, 120, {0, 0, 90, 120}, CutAway},
  };
  const platform::HostDC dc = platform::GetHostDC(host_.window());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clip) + " rotation " + std::to_string(c.rotation) + " mirror " +
                 std::to_string(c.mirror) + " box " + std::to_string(c.boxWidth));
    Open(c.clip, "");
    const QrfBitmap preview = Preview(0, dc, c.boxWidth, c.boxHeight, c.rotation, c.mirror);
    const platform::HostBitmapView view = platform::ViewHostBitmap(preview);
    ASSERT_EQ(view.width, c.boxWidth);
    ASSERT_EQ(view.height, c.boxHeight);
    const PictureArea area = FindPicture(preview);
    EXPECT_NEAR(area.left, c.area.left, 1);
    EXPECT_NEAR(area.top, c.area.top, 1);
    EXPECT_NEAR(area.width, c.area.width, 1);
    EXPECT_NEAR(area.height, c.area.height, 1);
    const Shapes shapes = BitmapPicture(preview);
    EXPECT_NEAR(shapes.DiscRoundness(), 1.0, kRoundness);
    if (c.marker != CutAway) {
      EXPECT_GT(shapes.markerPixels, 0);
      const double fromLeft = shapes.markerX - area.left;
      EXPECT_LT(c.marker == TopRight ? area.width - fromLeft : fromLeft, area.width / 4.0);
      const double fromTop = shapes.markerY - area.top;
      // from the edge the marker belongs at
      EXPECT_LT(c.marker == BottomLeft ? area.height - fromTop : fromTop, area.height / 4.0);
    }
    platform::DeleteHostBitmap(preview);
  }
  platform::ReleaseHostDC(host_.window(), dc);
}

// --- black bars ----------------------------------------------------------

// The part of a picture that is not black, as a share of its width and
// height.
std::pair<double, double> LitShare(const RecordPicture& picture, int width, int height) {
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = picture.Pixel(x, y);
      if (std::max({p[0], p[1], p[2]}) < 40) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return {static_cast<double>(right - left + 1) / width,
          static_cast<double>(bottom - top + 1) / height};
}

// Bars found (or given) are cut before the fit: the picture fills the file's
// picture, which takes the shape of what is left. A dark opening shows no
// bars it would cut into, and a crop left off keeps the bars.
TEST_F(EndToEnd, BlackBarsAreCutBeforeTheFit) {
  struct Case {
    const char* clip;
    bool autoCrop;
    std::array<int, 4> crop;  // left, top, right, bottom
    int width, height;
    double litHeight;  // of the file's picture
  };
  const Case cases[] = {
      {"letterbox_4x3.mp4", true, {}, 320, 180, 1.0},
      {"letterbox_4x3.mp4", false, {}, 320, 240, 0.75},
      {"pillarbox_16x9.mp4", true, {}, 240, 180, 1.0},  // never enlarged
      {"letterbox_fade.mp4", true, {}, 320, 180, 1.0},
      {"dark_opening.mp4", true, {}, 320, 240, 1.0},
      {"clip.mp4", true, {}, 320, 240, 1.0},
      // The user's own: the bars and a strip at the left, 240 x 180 left.
      {"letterbox_4x3.mp4", false, {80, 30, 0, 30}, 240, 180, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clip) + (c.autoCrop ? " auto" : " manual"));
    ConversionSettings settings = ShapeSettings();
    settings.params.autoCrop = c.autoCrop ? 1 : 0;
    settings.params.cropLeft = c.crop[0];
    settings.params.cropTop = c.crop[1];
    settings.params.cropRight = c.crop[2];
    settings.params.cropBottom = c.crop[3];
    const QrfInspection r = Convert(c.clip, settings);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    // A record past the fade and the dark opening.
    const std::optional<RecordPicture> picture =
        ReadRecordPicture(scratch_ / "out.QRF", r, r.recordCount * 3 / 4);
    ASSERT_TRUE(picture);
    const auto [litWidth, litHeight] = LitShare(*picture, r.width, r.height);
    EXPECT_GE(litWidth, 0.98);
    EXPECT_NEAR(litHeight, c.litHeight, 0.02);
  }
}

// The preview cuts the bars as a job whose autoCrop is set, found once for
// the open source.
TEST_F(EndToEnd, PreviewCutsTheBarsAsTheJobWould) {
  const platform::HostDC dc = platform::GetHostDC(host_.window());
  Open("letterbox_4x3.mp4", "");
  const auto shown = [&](int mirror) {
    const QrfBitmap preview = Preview(20'000'000, dc, 160, 90, 0, mirror);
    const PictureArea area = FindPicture(preview);
    platform::DeleteHostBitmap(preview);
    return area;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const PictureArea cut = shown(QRF_PREVIEW_AUTO_CROP);
    EXPECT_EQ((std::array{cut.left, cut.top, cut.width, cut.height}), (std::array{0, 0, 160, 90}));
    // The 4:3 frame in the 16:9 box, its own bars (68 of its 90 rows
    // picture, give or take the coding's ringing) inside.
    const PictureArea whole = shown(0);
    EXPECT_NEAR(whole.left, 20, 1);
    EXPECT_NEAR(whole.width, 120, 1);
    EXPECT_LT(whole.height, 80);
  }
  platform::ReleaseHostDC(host_.window(), dc);
}

// Thumbnails are the output picture, without the rows that pad it to a
// multiple of 16 (180 -> 192 for the DVD clip).
TEST_F(EndToEnd, ThumbnailsAreTheOutputPictureUpright) {
  struct Case {
    const char* clip;
    int width, height;
  };
  for (const Case& c : {Case{"portrait.mp4", 135, 240}, Case{"dvd_16x9.vob", 320, 180}}) {
    SCOPED_TRACE(c.clip);
    const std::int64_t duration = Open(c.clip, scratch_ / "out.QRF");
    TranscodeParams p = ShapeSettings().params;
    p.hostWindow = host_.window();
    p.endTime = duration;
    // Every percentage a picture reaches: the pictures the schedule takes
    // of a clip under a second need not land on a multiple of ten.
    p.previewInterval = 1;
    ASSERT_EQ(Transcode(&p), 1);
    int thumbnails = 0;
    while (const auto m = host_.Wait(60s)) {
      if (m->message != WM_TRANSCODE_PROGRESS) continue;
      if (const auto bitmap = static_cast<platform::HostBitmap>(m->lParam)) {
        SCOPED_TRACE(m->wParam);
        const platform::HostBitmapView view = platform::ViewHostBitmap(bitmap);
        EXPECT_EQ(view.width, c.width);
        EXPECT_EQ(view.height, c.height);
        ExpectUprightShapes(BitmapPicture(bitmap), view.width, view.height);
        platform::DeleteHostBitmap(bitmap);
        ++thumbnails;
      }
      if (m->wParam == 100) break;
    }
    EXPECT_GT(thumbnails, 0);
  }
}

}  // namespace
}  // namespace qrfconv
