// The FFmpeg decoding graph, driven through RenderSourceFile and the
// DecodingGraph interface with recording callbacks, on the made test clips.
#include "decoding/decoding_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>

#include "decoding/source/ffmpeg_source.h"
#include "support/graph_recorder.h"
#include "support/media_clips.h"

namespace qrf {
namespace {

using testing::kClipHeight;
using testing::kClipSeconds;
using testing::kClipWidth;
using testing::kPictureSeconds;
using testing::MediaPath;
using testing::RunToCompletion;
using testing::SampleRecorder;
using testing::Units;
using Samples = std::vector<SampleRecorder::Sample>;

// Most tests follow one path: open a clip as a graph, attach SampleRecorders as callbacks, run a
// range to its end, then compare the recorded times, byte counts and picture numbers with what the
// clip holds. Positions and durations are counted in QRF_UNITS_PER_SECOND, sample times in
// seconds, and Units converts seconds for the graph. Sound is also checked on the raw 16-bit
// samples, by tone, level or the place of clicks. Parameterised suites repeat one body over
// several clips, and a few tests go below the graph to the opening and reopening of containers.
constexpr double kTimeTolerance = 0.001;
// Three bytes a pixel and no padding, which holds only while a row, three times the width, is a
// multiple of four bytes.
constexpr std::size_t kPictureBytes = kClipWidth * 3 * kClipHeight;
constexpr int kClipPictures = 75;
// Long enough for a sanitizer build; only a hang runs into it.
constexpr std::int32_t kPictureWaitMs = 30'000;

// Opens a clip that has to give kOk. The check does not end the test, since a fatal one needs a
// function returning void, so callers test the pointer themselves. A source without sound cannot
// come this way: its kNoSound would count as a failure.
std::unique_ptr<DecodingGraph> Render(const std::string& clip, bool conversion) {
  ResultCode status = kFail;
  std::unique_ptr<DecodingGraph> graph = RenderSourceFile(MediaPath(clip), conversion, &status);
  EXPECT_EQ(status, kOk) << clip;
  return graph;
}

// Both ends belong to the range, so equal ends pick out the samples at exactly that time.
Samples Between(const Samples& samples, double from, double to) {
  Samples inside;
  std::copy_if(samples.begin(), samples.end(), std::back_inserter(inside),
               [&](const SampleRecorder::Sample& s) { return s.time >= from && s.time <= to; });
  return inside;
}

long CountAfter(const Samples& samples, double time) {
  return std::count_if(samples.begin(), samples.end(),
                       [&](const SampleRecorder::Sample& s) { return s.time > time; });
}

std::vector<double> Times(const Samples& samples) {
  std::vector<double> times;
  for (const SampleRecorder::Sample& s : samples) times.push_back(s.time);
  return times;
}

// --- every container the program offers --------------------------------

struct ContainerCase {
  const char* clip;
  std::uint32_t sampleRate;
};

// A conversion graph of the case's clip, both grabbers recording.
template <typename Case>
class ClipGraph : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // A conversion graph, because a preview graph has no sound to record. The base class depends
    // on the template parameter, so GetParam is found only through this.
    graph_ = Render(this->GetParam().clip, true);
    ASSERT_TRUE(graph_);
    ASSERT_EQ(graph_->SoundFormat(&sound_), kOk);
    graph_->SetCallback(Grabber::Video, &pictures_);
    graph_->SetCallback(Grabber::Audio, &audio_);
    duration_ = graph_->Duration().value_or(0);
    ASSERT_GT(duration_, 0);
  }

  // Declared before the graph: members are destroyed in reverse order, so the graph is gone before
  // the recorders it calls.
  SampleRecorder pictures_{{kClipWidth, kClipHeight}};
  SampleRecorder audio_;
  std::unique_ptr<DecodingGraph> graph_;
  PcmFormat sound_;
  std::int64_t duration_ = 0;
};

class OfferedContainer : public ClipGraph<ContainerCase> {
 protected:
  double SoundSeconds(const SampleRecorder::Sample& s) const {
    return static_cast<double>(s.bytes) / sound_.bytesPerSecond;
  }
};

TEST_P(OfferedContainer, ConnectsPicturesAndSoundAsTheSourceHasThem) {
  PictureFormat video;
  video = graph_->VideoFormat();
  EXPECT_EQ(video.width, kClipWidth);
  EXPECT_EQ(video.height, kClipHeight);
  EXPECT_EQ(sound_.channels, 2);
  EXPECT_EQ(sound_.sampleRate, GetParam().sampleRate);
  EXPECT_EQ(sound_.blockAlign, 4);
  // Two channels of two bytes make four bytes a frame: 44100 gives 176400 bytes a second, 48000
  // gives 192000.
  EXPECT_EQ(sound_.bytesPerSecond, GetParam().sampleRate * 4);
  EXPECT_EQ(sound_.bitsPerSample, 16);
}

TEST_P(OfferedContainer, DeliversEverySampleAtItsTimeAndReportsTheirLength) {
  ASSERT_TRUE(RunToCompletion(*graph_, 0, duration_));

  const Samples pictures = pictures_.Samples();
  ASSERT_EQ(pictures.size(), std::size_t{kClipPictures});
  // A container may start a little after zero, so later pictures are timed from the first one and
  // not from 0.
  const double first = pictures.front().time;
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 2 * kPictureSeconds);
  for (int n = 0; n < kClipPictures; ++n) {
    EXPECT_EQ(pictures[n].pictureNumber, n);
    EXPECT_EQ(static_cast<std::size_t>(pictures[n].bytes), kPictureBytes);
    EXPECT_NEAR(pictures[n].time, first + n * kPictureSeconds, kTimeTolerance) << n;
  }

  const Samples sound = audio_.Samples();
  ASSERT_FALSE(sound.empty());
  double seconds = 0;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    EXPECT_EQ(sound[i].bytes % sound_.blockAlign, 0);
    if (i > 0) {
      // Each sample has to start where the one before it ends, so the sound has neither gaps nor
      // overlaps.
      EXPECT_NEAR(sound[i].time, sound[i - 1].time + SoundSeconds(sound[i - 1]), kTimeTolerance)
          << i;
    }
    seconds += SoundSeconds(sound[i]);
  }
  EXPECT_NEAR(seconds, kClipSeconds, 2 * kPictureSeconds);

  // The last picture still lasts one interval and the last sample its own length; whichever ends
  // later is the end of the source.
  const double end = std::max(pictures.back().time + kPictureSeconds,
                              sound.back().time + SoundSeconds(sound.back()));
  EXPECT_NEAR(static_cast<double>(duration_) / QRF_UNITS_PER_SECOND, end, kPictureSeconds);
}

TEST_P(OfferedContainer, RangeDeliversItsSamplesThenCompletes) {
  // The full run is the reference for the range, so the test needs no times of its own for a
  // container that starts late.
  ASSERT_TRUE(RunToCompletion(*graph_, 0, duration_));
  const Samples allPictures = pictures_.Samples();
  const Samples allSound = audio_.Samples();
  pictures_.Clear();
  audio_.Clear();

  constexpr double kStart = 1.0;
  constexpr double kStop = 2.0;
  ASSERT_TRUE(RunToCompletion(*graph_, Units(kStart), Units(kStop)));
  const Samples pictures = pictures_.Samples();
  const Samples sound = audio_.Samples();

  EXPECT_LE(CountAfter(pictures, kStop), 1);
  EXPECT_LE(CountAfter(sound, kStop), 1);
  const Samples expected = Between(allPictures, kStart, kStop);
  const Samples got = Between(pictures, kStart, kStop);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].pictureNumber, expected[i].pictureNumber);
    EXPECT_NEAR(got[i].time, expected[i].time, kTimeTolerance);
  }
  // The sound covers the whole range with the samples a full run gives.
  ASSERT_FALSE(sound.empty());
  // The last sample may begin before the stop but has to last until it or beyond.
  EXPECT_GE(sound.back().time + SoundSeconds(sound.back()), kStop);
  // Compared without a tolerance: a range has to give its sound samples the very times a full run
  // gives them.
  EXPECT_EQ(Times(Between(sound, kStart, kStop)), Times(Between(allSound, kStart, kStop)));
}

// Only the VOB clip carries 48000 Hz sound. The name function is needed because GoogleTest allows
// letters, digits and underscores in a test name, which rules out the dot in clip.avi.
INSTANTIATE_TEST_SUITE_P(
    Clips, OfferedContainer,
    ::testing::Values(ContainerCase{"clip.avi", 44100}, ContainerCase{"clip.mpg", 44100},
                      ContainerCase{"clip.flv", 44100}, ContainerCase{"clip.wmv", 44100},
                      ContainerCase{"clip.rm", 44100}, ContainerCase{"clip.mov", 44100},
                      ContainerCase{"clip.vob", 48000}, ContainerCase{"clip.mp4", 44100},
                      ContainerCase{"clip.m4v", 44100}),
    [](const auto& instance) { return testing::ClipTestName(instance.param.clip); });

// --- sources that cannot be opened ----------------------------------------

struct FailureCase {
  const char* clip;
  ResultCode status;
};

class UnopenableSource : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UnopenableSource, FailsWithItsCodeInBothModes) {
  for (bool conversion : {false, true}) {
    ResultCode status = kOk;
    EXPECT_EQ(RenderSourceFile(MediaPath(GetParam().clip), conversion, &status), nullptr);
    EXPECT_EQ(status, GetParam().status) << (conversion ? "conversion" : "preview");
  }
}

// An empty file is no media, while a file without its index is damaged media. A path that goes
// through a file as if it were a folder counts as not found; the folder itself has a code of its
// own.
INSTANTIATE_TEST_SUITE_P(Clips, UnopenableSource,
                         ::testing::Values(FailureCase{"not_video.avi", kNotMedia},
                                           FailureCase{"no_index.mp4", kDamaged},
                                           FailureCase{"empty.mp4", kNotMedia},
                                           FailureCase{"no_such_clip.avi", kFileNotFound},
                                           FailureCase{"clip.avi/inside.avi", kFileNotFound},
                                           FailureCase{".", kIsFolder}));

// Reported as such, yet ready for its pictures: a job may convert them with
// silence.
TEST(SourceWithoutSound, OpensWithNoSoundAndDeliversItsPictures) {
  for (bool conversion : {false, true}) {
    SCOPED_TRACE(conversion ? "conversion" : "preview");
    ResultCode status = kOk;
    std::unique_ptr<DecodingGraph> graph =
        RenderSourceFile(MediaPath("video_only.mp4"), conversion, &status);
    // Not kOk, yet the graph is there: a caller that drops the graph on any status other than kOk
    // would lose these pictures. Render expects kOk, so the test opens the clip itself.
    EXPECT_EQ(status, kNoSound);
    ASSERT_TRUE(graph);
    PcmFormat sound;
    EXPECT_EQ(graph->SoundFormat(&sound), kNoSound);
    SampleRecorder pictures({kClipWidth, kClipHeight});
    graph->SetCallback(Grabber::Video, &pictures);
    std::int64_t duration = 0;
    duration = graph->Duration().value_or(0);
    ASSERT_GT(duration, 0);
    ASSERT_TRUE(RunToCompletion(*graph, 0, duration));
    EXPECT_EQ(pictures.Samples().size(), std::size_t{kClipPictures});
  }
}

// Sound alone shows one still picture from the range's start: the cover art
// as it is, else a black picture of 640 x 480.
struct StillCase {
  const char* clip;
  int width, height;
  int pictureNumber;  // -1: none, black
};

// GoogleTest calls this to show the parameter; without it a struct is printed as raw bytes.
void PrintTo(const StillCase& c, std::ostream* out) { *out << c.clip; }

class SoundAlone : public ::testing::TestWithParam<StillCase> {};

TEST_P(SoundAlone, ShowsItsStillPictureFromTheStartInBothModes) {
  const StillCase& c = GetParam();
  for (bool conversion : {false, true}) {
    SCOPED_TRACE(conversion ? "conversion" : "preview");
    ResultCode status = kFail;
    std::unique_ptr<DecodingGraph> graph = RenderSourceFile(MediaPath(c.clip), conversion, &status);
    EXPECT_EQ(status, kOk);
    ASSERT_TRUE(graph);
    PictureFormat video;
    video = graph->VideoFormat();
    EXPECT_EQ(video.width, c.width);
    EXPECT_EQ(video.height, c.height);
    SampleRecorder pictures(video);
    SampleRecorder sound;
    graph->SetCallback(Grabber::Video, &pictures);
    graph->SetCallback(Grabber::Audio, &sound);
    std::int64_t duration = 0;
    duration = graph->Duration().value_or(0);
    ASSERT_GT(duration, 0);
    // The one picture lasts as long as the source, so the interval equals the whole duration.
    EXPECT_NEAR(graph->PictureInterval(), static_cast<double>(duration) / QRF_UNITS_PER_SECOND,
                kTimeTolerance);
    // Starting at one second shows that the still picture takes the time of the range's start and
    // not 0.
    ASSERT_TRUE(RunToCompletion(*graph, Units(1.0), duration));
    const Samples shown = pictures.Samples();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NEAR(shown[0].time, 1.0, kTimeTolerance);
    EXPECT_EQ(shown[0].pictureNumber, c.pictureNumber);
    EXPECT_EQ(sound.Samples().empty(), !conversion);
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, SoundAlone,
                         ::testing::Values(StillCase{"audio_only.mp3", 640, 480, -1},
                                           StillCase{"cover_art.mp3", kClipWidth, kClipHeight, 37},
                                           StillCase{"cover_art.m4a", kClipWidth, kClipHeight, 37}),
                         [](const auto& instance) {
                           return testing::ClipTestName(instance.param.clip);
                         });

// Running as root reads every file, so a real unreadable file is no test of
// the mapping; FFmpeg's own error numbers are.
TEST(OpenError, FileErrorsHaveCodesOfTheirOwn) {
  // AVERROR negates an errno value, while AVERROR_INVALIDDATA is a code of FFmpeg's own; both
  // kinds pass through the same mapping. ENOTDIR is what a path through a plain file gives.
  const std::pair<int, ResultCode> cases[] = {
      {AVERROR(ENOENT), kFileNotFound}, {AVERROR(ENOTDIR), kFileNotFound},
      {AVERROR(EACCES), kAccessDenied}, {AVERROR(EPERM), kAccessDenied},
      {AVERROR(EISDIR), kIsFolder},     {AVERROR_INVALIDDATA, kNotMedia},
      {AVERROR(EIO), kCannotRender},
  };
  for (const auto& [error, status] : cases) {
    EXPECT_EQ(ffmpeg::FromOpenError(error), status) << error;
  }
}

// A stop cuts a read short wherever it is; the RealMedia demuxer is then
// left inside a packet, and after any seek reads nothing but damage. A
// reopened container reads the whole file again, wherever the cut fell.
class CutShortRead : public ::testing::TestWithParam<const char*> {
 protected:
  // FFmpeg polls this during reads and gives up with AVERROR_EXIT once it returns 1. Polls count
  // only while armed, because the test of armed_ comes first. With cutAt_ at 3, two polls pass and
  // the third and all later ones cut. Static, as FFmpeg takes a plain function pointer and hands
  // the object back through opaque.
  static int Interrupt(void* opaque) {
    auto* self = static_cast<CutShortRead*>(opaque);
    return self->armed_ && ++self->calls_ >= self->cutAt_ ? 1 : 0;
  }

  // Packets read from the start until the end of the file or an error.
  static int PacketsFromStart(AVFormatContext& format, int* lastError) {
    // Stream -1 lets FFmpeg choose one; the limits allow any landing point at or before 0. Polls
    // made during the seek count towards the cut as well.
    avformat_seek_file(&format, -1, INT64_MIN, 0, 0, 0);
    ffmpeg::PacketPtr packet(av_packet_alloc());
    int count = 0;
    // The value that ends the loop is kept: AVERROR_EOF after a whole read, AVERROR_EXIT after a
    // cut. Each packet holds a reference that has to be given up before the next read reuses it.
    while ((*lastError = av_read_frame(&format, packet.get())) >= 0) {
      ++count;
      av_packet_unref(packet.get());
    }
    return count;
  }

  bool armed_ = false;
  int calls_ = 0;
  int cutAt_ = 0;
};

TEST_P(CutShortRead, ReopenedContainerReadsTheWholeFileAgain) {
  const AVIOInterruptCB interrupt{&CutShortRead::Interrupt, this};
  const std::string path = MediaPath(GetParam());
  int error = 0;
  // Never cut, it gives the packet count and duration that a reopened container has to match.
  ffmpeg::OpenedSource clean;
  ASSERT_EQ(ffmpeg::OpenSource(path, true, interrupt, &clean), kOk);
  const int whole = PacketsFromStart(*clean.format, &error);
  // The clips fit in a few of the reader's buffers: the first cuts fall
  // inside packets, later ones after the last read.
  int cuts = 0;
  for (cutAt_ = 1; cutAt_ <= 4; ++cutAt_) {
    SCOPED_TRACE(cutAt_);
    ffmpeg::OpenedSource source;
    // Opening reads the file too. It has to run disarmed, or the cut would fall there and not
    // among the packets.
    armed_ = false;
    calls_ = 0;
    ASSERT_EQ(ffmpeg::OpenSource(path, true, interrupt, &source), kOk);
    armed_ = true;
    PacketsFromStart(*source.format, &error);
    armed_ = false;
    // Any other ending means that no cut happened, so there is nothing to recover from.
    if (error != AVERROR_EXIT) continue;
    ++cuts;
    ASSERT_EQ(ffmpeg::ReopenContainer(path, interrupt, &source), kOk);
    EXPECT_EQ(source.format->duration, clean.format->duration);
    // The same count, ending in AVERROR_EOF, means that no packet was lost or broken off by the
    // earlier cut.
    EXPECT_EQ(PacketsFromStart(*source.format, &error), whole);
    EXPECT_EQ(error, AVERROR_EOF);
  }
  // If no cut had landed, the loop would have checked nothing and still passed.
  EXPECT_GT(cuts, 0);
}

INSTANTIATE_TEST_SUITE_P(Clips, CutShortRead,
                         ::testing::Values("clip.rm", "clip.vob", "clip.mp4", "clip.avi"),
                         [](const auto& instance) {
                           return testing::ClipTestName(instance.param);
                         });

TEST(PreviewGraph, HasNoAudioGrabber) {
  std::unique_ptr<DecodingGraph> graph = Render("clip.avi", false);
  ASSERT_TRUE(graph);
  PcmFormat sound;
  EXPECT_TRUE(Failed(graph->SoundFormat(&sound)));
}

// --- unusual pictures and sound -------------------------------------------

struct SoundCase {
  const char* clip;
  std::uint16_t channels;
  std::uint32_t sampleRate;
};

class SoundFormat : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundFormat, ArrivesAtTheSourceRateAndUpToTwoChannels) {
  std::unique_ptr<DecodingGraph> graph = Render(GetParam().clip, true);
  ASSERT_TRUE(graph);
  PcmFormat sound;
  ASSERT_EQ(graph->SoundFormat(&sound), kOk);
  EXPECT_EQ(sound.channels, GetParam().channels);
  EXPECT_EQ(sound.sampleRate, GetParam().sampleRate);
  // Two bytes a sample: mono gives 2 and stereo 4, so mono_8k.avi comes to 16000 bytes a second.
  EXPECT_EQ(sound.blockAlign, 2 * GetParam().channels);
  EXPECT_EQ(sound.bytesPerSecond, sound.blockAlign * GetParam().sampleRate);

  SampleRecorder audio;
  graph->SetCallback(Grabber::Audio, &audio);
  std::int64_t duration = 0;
  duration = graph->Duration().value_or(0);
  ASSERT_GT(duration, 0);
  ASSERT_TRUE(RunToCompletion(*graph, 0, duration));
  // Bytes turned back into seconds catch a wrong rate or channel count: stereo data declared as
  // mono would last twice as long.
  EXPECT_NEAR(static_cast<double>(audio.Bytes().size()) / sound.bytesPerSecond, kClipSeconds,
              2 * kPictureSeconds);
}

INSTANTIATE_TEST_SUITE_P(Clips, SoundFormat,
                         ::testing::Values(SoundCase{"six_channels.mp4", 2, 48000},
                                           SoundCase{"centre_5_1.vob", 2, 48000},
                                           SoundCase{"mono_8k.avi", 1, 8000},
                                           SoundCase{"dual_mono.mpg", 2, 44100}));

// How often one channel of interleaved 16-bit sound changes sign per second.
double SignChangesPerSecond(const std::vector<std::uint8_t>& bytes, int channel, int channels,
                            int sampleRate) {
  const std::size_t frames = bytes.size() / (2 * channels);
  int changes = 0;
  std::int16_t previous = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    std::int16_t value;
    // The channel's sample lies at 2 * (i * channels + channel): frame 10 of the second of two
    // channels is at byte 42. Copying avoids reading an int16_t through a pointer to bytes.
    std::memcpy(&value, bytes.data() + 2 * (i * channels + channel), 2);
    // The first sample has nothing to be compared with. Zero counts as positive, so a passage
    // through 0 from plus to minus is one change, not two.
    if (i > 0 && (value < 0) != (previous < 0)) ++changes;
    previous = value;
  }
  // Scaled to one second: 4000 changes in 88200 frames at 44100 Hz are 2000. Without frames this
  // is 0 / 0, a NaN that no EXPECT_NEAR accepts.
  return changes * static_cast<double>(sampleRate) / static_cast<double>(frames);
}

TEST(DualMonoSound, ReachesTheGrabberAsTwoSeparateChannels) {
  std::unique_ptr<DecodingGraph> graph = Render("dual_mono.mpg", true);
  ASSERT_TRUE(graph);
  SampleRecorder audio;
  graph->SetCallback(Grabber::Audio, &audio);
  std::int64_t duration = 0;
  duration = graph->Duration().value_or(0);
  ASSERT_GT(duration, 0);
  ASSERT_TRUE(RunToCompletion(*graph, 0, duration));
  // 1000 Hz on the first channel, 500 Hz on the second.
  const std::vector<std::uint8_t> bytes = audio.Bytes();
  // Two changes a period. A mix of the channels would bring the same signal to both sides, and
  // they could not differ like this.
  EXPECT_NEAR(SignChangesPerSecond(bytes, 0, 2, 44100), 2000, 100);
  EXPECT_NEAR(SignChangesPerSecond(bytes, 1, 2, 44100), 1000, 100);
}

// Root mean square of one channel of interleaved 16-bit sound.
double Level(const std::vector<std::uint8_t>& bytes, int channel, int channels) {
  const std::size_t frames = bytes.size() / (2 * channels);
  double sum = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    std::int16_t value;
    std::memcpy(&value, bytes.data() + 2 * (i * channels + channel), 2);
    // Summed as double: two squares of -32768 already exceed a 32-bit int.
    sum += static_cast<double>(value) * value;
  }
  return frames ? std::sqrt(sum / static_cast<double>(frames)) : 0.0;
}

TEST(SurroundSound, ReachesTheGrabberAsAStereoDownmixThatKeepsTheCentre) {
  std::unique_ptr<DecodingGraph> graph = Render("centre_5_1.vob", true);
  ASSERT_TRUE(graph);
  SampleRecorder audio;
  graph->SetCallback(Grabber::Audio, &audio);
  ASSERT_TRUE(RunToCompletion(*graph, Units(1.0), Units(2.0)));
  const std::vector<std::uint8_t> bytes = audio.Bytes();
  ASSERT_GT(bytes.size(), 48000u);
  // A stereo downmix of 5.1: left = (FL + C / sqrt 2 + SL / sqrt 2) / (1 + sqrt 2),
  // scaled by the sum of its weights so that it cannot clip; the centre, a sine
  // of amplitude 1/8 full scale, thus reaches each side at 0.293 of its level.
  const double tone = 32768.0 / 8 / std::sqrt(2.0);
  // In numbers: an amplitude of 4096 has a root mean square of 2896, and 0.293 of that is about
  // 848, accepted within 42 either way.
  const double expected = tone * (1 / std::sqrt(2.0)) / (1 + std::sqrt(2.0));
  EXPECT_NEAR(Level(bytes, 0, 2), expected, 0.05 * expected);
  EXPECT_NEAR(Level(bytes, 1, 2), expected, 0.05 * expected);
  EXPECT_NEAR(SignChangesPerSecond(bytes, 0, 2, 48000), 2000, 100);
}

// --- the sound track a job chooses -----------------------------------------

// two_languages.mkv: 440 Hz on its first (default) track, 1000 Hz on its
// second; a sine changes sign twice a period.
TEST(ChosenSoundTrack, ReachesTheGrabberAndNoOtherDoes) {
  struct Case {
    // 0 asks for the source's default track; 1 and up name the sound tracks in order.
    int track;
    int channels;
    double signChanges;
  };
  // After the second track, the default again: a later job of the same
  // source that chooses none gets it back.
  const Case cases[] = {{0, 2, 880}, {2, 1, 2000}, {1, 2, 880}, {2, 1, 2000}, {0, 2, 880}};
  std::unique_ptr<DecodingGraph> graph = Render("two_languages.mkv", true);
  ASSERT_TRUE(graph);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    ASSERT_EQ(graph->ChooseSoundTrack(c.track), kOk);
    PcmFormat sound;
    // Read again after each choice, because the channel count changes between 2 and 1 with the
    // track.
    ASSERT_EQ(graph->SoundFormat(&sound), kOk);
    EXPECT_EQ(sound.channels, c.channels);
    SampleRecorder audio;
    graph->SetCallback(Grabber::Audio, &audio);
    ASSERT_TRUE(RunToCompletion(*graph, Units(1.0), Units(2.0)));
    // The recorder ends with this turn of the loop and the graph does not, so the callback is
    // taken away first.
    graph->SetCallback(Grabber::Audio, nullptr);
    const std::vector<std::uint8_t> bytes = audio.Bytes();
    ASSERT_GT(bytes.size(), 44100u);
    EXPECT_NEAR(SignChangesPerSecond(bytes, 0, c.channels, 44100), c.signChanges, 50);
  }
}

TEST(ChosenSoundTrack, ThatCannotBeHadIsRefusedAndTheSoundStaysAsItWas) {
  std::unique_ptr<DecodingGraph> graph = Render("two_languages.mkv", true);
  ASSERT_TRUE(graph);
  // The second track first: its one channel tells it from the default's two, so falling back to
  // the default would show below.
  ASSERT_EQ(graph->ChooseSoundTrack(2), kOk);
  EXPECT_EQ(graph->ChooseSoundTrack(3), kNoSound);
  PcmFormat sound;
  ASSERT_EQ(graph->SoundFormat(&sound), kOk);
  EXPECT_EQ(sound.channels, 1);

  // A file of one sound track has no second; a preview graph no sound at all.
  std::unique_ptr<DecodingGraph> single = Render("clip.mp4", true);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->ChooseSoundTrack(2), kNoSound);
  std::unique_ptr<DecodingGraph> preview = Render("two_languages.mkv", false);
  ASSERT_TRUE(preview);
  // kNoAudio, not kNoSound: here the mode lacks sound, not the source.
  EXPECT_EQ(preview->ChooseSoundTrack(2), kNoAudio);
}

// --- sound on the pictures' timeline ----------------------------------------

// Where the clicks of the timeline clips start, in seconds from the first
// byte: the first sample above a quarter of full scale after a quiet tenth
// of a second.
std::vector<double> ClickTimes(const std::vector<std::uint8_t>& bytes, int channels,
                               int sampleRate) {
  const std::size_t frames = bytes.size() / (2 * channels);
  std::vector<double> clicks;
  // One second before the start, so that a click on the very first frame counts as coming after
  // quiet.
  std::int64_t lastLoud = -sampleRate;
  for (std::size_t i = 0; i < frames; ++i) {
    std::int16_t value;
    std::memcpy(&value, bytes.data() + 2 * i * channels, 2);
    if (std::abs(value) < 8192) continue;
    const auto at = static_cast<std::int64_t>(i);
    if (at - lastLoud > sampleRate / 10) clicks.push_back(static_cast<double>(i) / sampleRate);
    // Moved on by every loud sample, not only the first of a click. The quiet is thus measured
    // from the click's end: at 44100 Hz more than 4410 frames have to pass before another counts.
    lastLoud = at;
  }
  return clicks;
}

struct TimelineCase {
  const char* clip;
  double shift;                   // how late the sound starts, seconds
  std::vector<int> clickSeconds;  // the clicks the sound still has
};

void PrintTo(const TimelineCase& c, std::ostream* out) { *out << c.clip; }

class SoundTimeline : public ClipGraph<TimelineCase> {
 protected:
  std::vector<double> Clicks(const std::vector<std::uint8_t>& bytes) const {
    return ClickTimes(bytes, sound_.channels, static_cast<int>(sound_.sampleRate));
  }
};

// Each click was made at a whole second of the sound, with the picture of
// that second: written one after another from the range's start, the
// samples put every click within 40 ms of its picture.
TEST_P(SoundTimeline, KeepsEveryClickWithItsPicture) {
  const TimelineCase& c = GetParam();
  ASSERT_TRUE(RunToCompletion(*graph_, 0, duration_));
  const Samples sound = audio_.Samples();
  ASSERT_FALSE(sound.empty());
  EXPECT_NEAR(sound.front().time, 0.0, kTimeTolerance);  // from the range's start
  const std::vector<double> clicks = Clicks(audio_.Bytes());
  ASSERT_EQ(clicks.size(), c.clickSeconds.size());
  const Samples shown = pictures_.Samples();
  for (std::size_t k = 0; k < clicks.size(); ++k) {
    // Twenty-five pictures a second: the click of second 3 belongs to picture 75.
    const int number = c.clickSeconds[k] * 25;
    const auto picture = std::find_if(shown.begin(), shown.end(),
                                      [&](const auto& s) { return s.pictureNumber == number; });
    ASSERT_NE(picture, shown.end()) << number;
    // Click times come from byte counts alone, so a hole that was not filled would pull later
    // clicks forward. In sound_hole.mkv the click of second 3 is missing, and that of second 4
    // still has to fall with picture 100.
    EXPECT_NEAR(clicks[k], picture->time + c.shift, 0.04) << "click at " << c.clickSeconds[k];
  }
}

TEST_P(SoundTimeline, RangeAfterTheStartKeepsItToo) {
  const TimelineCase& c = GetParam();
  constexpr double kStart = 1.5;
  constexpr double kStop = 4.5;
  ASSERT_TRUE(RunToCompletion(*graph_, Units(kStart), Units(kStop)));
  // As a capture takes them: from the first sample at or after the start.
  const Samples all = audio_.Samples();
  const auto first =
      std::find_if(all.begin(), all.end(), [&](const auto& s) { return s.time >= kStart; });
  ASSERT_NE(first, all.end());
  std::size_t skipped = 0;
  // Bytes of the samples before the start are left out, so byte 0 of the rest stands for
  // first->time.
  for (auto s = all.begin(); s != first; ++s) skipped += static_cast<std::size_t>(s->bytes);
  const std::vector<std::uint8_t> bytes = audio_.Bytes();
  std::vector<double> expected;
  for (int second : c.clickSeconds) {
    const double at = second + c.shift;
    // For sound_late.mkv clicks are due at 0.7, 1.7, 2.7, 3.7 and 4.7; between 1.5 and 4.5 three
    // remain, at 1.7, 2.7 and 3.7, then counted from the first sample's time.
    if (at >= first->time && at <= kStop) expected.push_back(at - first->time);
  }
  const std::vector<double> clicks =
      Clicks({bytes.begin() + static_cast<std::ptrdiff_t>(skipped), bytes.end()});
  ASSERT_EQ(clicks.size(), expected.size());
  for (std::size_t k = 0; k < clicks.size(); ++k) EXPECT_NEAR(clicks[k], expected[k], 0.04) << k;
}

INSTANTIATE_TEST_SUITE_P(Clips, SoundTimeline,
                         ::testing::Values(TimelineCase{"sound_late.mkv", 0.7, {0, 1, 2, 3, 4}},
                                           TimelineCase{"sound_hole.mkv", 0.0, {0, 1, 2, 4}},
                                           TimelineCase{"clicks_h264.ts", 0.0, {0, 1, 2, 3, 4}}),
                         [](const auto& instance) {
                           return testing::ClipTestName(instance.param.clip);
                         });

TEST(OddSizedPictures, ArriveWithRowsPaddedToFourBytes) {
  std::unique_ptr<DecodingGraph> graph = Render("odd_size.avi", true);
  ASSERT_TRUE(graph);
  PictureFormat video;
  video = graph->VideoFormat();
  EXPECT_EQ(video.width, 642);  // 321 stored pixels of 2:1, as shown
  EXPECT_EQ(video.height, 241);

  SampleRecorder pictures(video);
  graph->SetCallback(Grabber::Video, &pictures);
  std::int64_t duration = 0;
  duration = graph->Duration().value_or(0);
  ASSERT_GT(duration, 0);
  ASSERT_TRUE(RunToCompletion(*graph, 0, duration));
  const Samples got = pictures.Samples();
  ASSERT_EQ(got.size(), std::size_t{kClipPictures});
  for (int n = 0; n < kClipPictures; ++n) {
    // 642 pixels of three bytes are 1926 bytes, rounded up to 1928 so that a row is a multiple of
    // four.
    EXPECT_EQ(got[n].bytes, 1928 * 241);
    EXPECT_EQ(got[n].pictureNumber, n);
  }
}

// --- running, stopping, completion ----------------------------------------

class RunningGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    graph_ = Render("conversion_10s.avi", true);
    ASSERT_TRUE(graph_);
    graph_->SetCallback(Grabber::Video, &pictures_);
    graph_->SetCallback(Grabber::Audio, &audio_);
    duration_ = graph_->Duration().value_or(0);
    ASSERT_GT(duration_, 0);
  }

  SampleRecorder pictures_{{kClipWidth, kClipHeight}};
  SampleRecorder audio_;
  std::unique_ptr<DecodingGraph> graph_;
  std::int64_t duration_ = 0;
};

TEST_F(RunningGraph, CallsEachCallbackForOneSampleAtATime) {
  ASSERT_TRUE(RunToCompletion(*graph_, 0, duration_));
  EXPECT_EQ(pictures_.Samples().size(), 250u);
  EXPECT_EQ(pictures_.MostAtOnce(), 1);
  EXPECT_EQ(audio_.MostAtOnce(), 1);
}

TEST_F(RunningGraph, WaitForCompletionTimesOutUntilTheRangeIsDone) {
  // Paused before the run, so a picture is held in its callback and the range cannot finish. The
  // timeout below is then certain and does not depend on the machine's speed.
  pictures_.Pause();
  ASSERT_EQ(graph_->SetPositions(0, duration_), kOk);
  ASSERT_EQ(graph_->Run(), kOk);
  pictures_.WaitUntilHeld();
  EXPECT_FALSE(graph_->WaitForCompletion(100));
  pictures_.Resume();
  bool completed = false;
  for (int i = 0; i < 120 && !completed; ++i) completed = graph_->WaitForCompletion(500);
  EXPECT_TRUE(completed);
}

TEST_F(RunningGraph, StopEndsTheRunWithoutCompletion) {
  pictures_.Pause();
  ASSERT_EQ(graph_->SetPositions(0, duration_), kOk);
  ASSERT_EQ(graph_->Run(), kOk);
  pictures_.WaitUntilHeld();
  // Stop runs on its own thread because the picture callback is still held: should Stop wait for
  // that callback, calling it here would never reach Resume.
  auto stopped = std::async(std::launch::async, [this] { graph_->Stop(); });
  pictures_.Resume();
  stopped.get();
  const std::size_t delivered = pictures_.Samples().size();
  EXPECT_LT(delivered, 250u);

  EXPECT_FALSE(graph_->WaitForCompletion(500));
  // Destroying the graph gives anything still under way its last chance to arrive before the count
  // is compared.
  graph_.reset();
  EXPECT_EQ(pictures_.Samples().size(), delivered);  // nothing came after the stop
}

TEST_F(RunningGraph, RunsAgainAfterCompletingARange) {
  ASSERT_TRUE(RunToCompletion(*graph_, Units(4.0), Units(5.0)));
  pictures_.Clear();
  graph_->Stop();
  // Start and stop are equal: the range holds the one picture at 8.0, number 8 x 25 = 200.
  ASSERT_TRUE(RunToCompletion(*graph_, Units(8.0), Units(8.0)));
  const Samples got = Between(pictures_.Samples(), 8.0, 8.0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].pictureNumber, 200);
}

// --- the sound of a run after another -------------------------------------

class SoundOfARun : public ::testing::TestWithParam<const char*> {};

// What the graph decoded before does not change the sound of a range: a
// conversion graph has always run over the start of the source first, and
// how far it got depends on when the job stopped it.
TEST_P(SoundOfARun, IsTheSameAfterAnEarlierRun) {
  std::vector<std::vector<std::uint8_t>> sounds;
  // A new graph for each turn, so the only difference is the extra second decoded first.
  for (const bool ranBefore : {false, true}) {
    std::unique_ptr<DecodingGraph> graph = Render(GetParam(), true);
    ASSERT_TRUE(graph);
    SampleRecorder audio;
    graph->SetCallback(Grabber::Audio, &audio);
    std::int64_t duration = 0;
    duration = graph->Duration().value_or(0);
    ASSERT_GT(duration, 0);
    if (ranBefore) {
      ASSERT_TRUE(RunToCompletion(*graph, 0, Units(1.0)));
      audio.Clear();
    }
    ASSERT_TRUE(RunToCompletion(*graph, 0, duration));
    sounds.push_back(audio.Bytes());
  }
  ASSERT_FALSE(sounds[0].empty());
  // Byte for byte. Compared inside EXPECT_TRUE, so a mismatch does not print the contents.
  EXPECT_TRUE(sounds[0] == sounds[1]);
}

INSTANTIATE_TEST_SUITE_P(Clips, SoundOfARun,
                         ::testing::Values("clip.vob", "clip.rm", "clip.mp4", "clip.avi"),
                         [](const auto& instance) {
                           return testing::ClipTestName(instance.param);
                         });

// --- damaged sources ------------------------------------------------------

class DamagedSource : public ::testing::TestWithParam<const char*> {};

// A hang, not a speed, is what the one-second bound catches.
template <typename Call>
bool ReturnsWithinASecond(Call call) {
  // A deferred call would never be reported ready, hence launch::async. The future's destructor
  // waits for the call, so what the lambda refers to stays alive while it runs.
  auto done = std::async(std::launch::async, call);
  return done.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
}

TEST_P(DamagedSource, DecodesWhatItCanAndCompletes) {
  std::unique_ptr<DecodingGraph> graph = Render(GetParam(), true);
  ASSERT_TRUE(graph);
  SampleRecorder pictures({kClipWidth, kClipHeight});
  SampleRecorder audio;
  graph->SetCallback(Grabber::Video, &pictures);
  graph->SetCallback(Grabber::Audio, &audio);
  std::int64_t duration = 0;
  duration = graph->Duration().value_or(0);
  ASSERT_GT(duration, 0);
  EXPECT_TRUE(RunToCompletion(*graph, 0, duration));
  EXPECT_FALSE(pictures.Samples().empty());
  // This also ends the graph before the recorders, which were declared after it and would
  // otherwise go first.
  EXPECT_TRUE(ReturnsWithinASecond([&] { graph.reset(); }));
}

TEST_P(DamagedSource, StopsPromptlyWhileRunning) {
  std::unique_ptr<DecodingGraph> graph = Render(GetParam(), true);
  ASSERT_TRUE(graph);
  SampleRecorder pictures({kClipWidth, kClipHeight});
  graph->SetCallback(Grabber::Video, &pictures);
  pictures.Pause();
  ASSERT_EQ(graph->SetPositions(0, Units(60.0)), kOk);
  ASSERT_EQ(graph->Run(), kOk);
  pictures.WaitUntilHeld();
  pictures.Resume();
  EXPECT_TRUE(ReturnsWithinASecond([&] { graph->Stop(); }));
}

INSTANTIATE_TEST_SUITE_P(Clips, DamagedSource, ::testing::Values("damaged.avi", "truncated.mp4"),
                         [](const auto& instance) {
                           return testing::ClipTestName(instance.param);
                         });

// --- preview seeks --------------------------------------------------------

class PreviewSeek : public ::testing::TestWithParam<const char*> {};

// After a seek, the last picture the callback got is the one at the
// position: the last whose time is at or before it (the first picture for a
// position before it).
TEST_P(PreviewSeek, DeliversThePictureAtThePositionBeforeWaitForPictureReturns) {
  std::unique_ptr<DecodingGraph> graph = Render(GetParam(), false);
  ASSERT_TRUE(graph);
  SampleRecorder pictures({kClipWidth, kClipHeight});
  graph->SetCallback(Grabber::Video, &pictures);
  ASSERT_EQ(graph->SetPositions(0, 0), kOk);
  ASSERT_EQ(graph->Run(), kOk);
  ASSERT_TRUE(graph->WaitForPicture(kPictureWaitMs));
  ASSERT_FALSE(pictures.Samples().empty());
  EXPECT_EQ(pictures.Samples().back().pictureNumber, 0);
  // Kept because the clip's first picture may lie after 0; positions are turned into picture
  // numbers from here.
  const double first = pictures.Samples().back().time;

  for (double position : {1.5, 0.5, 1.02, 0.98, 2.0, 0.0, 2.99, 1.0}) {
    // Set while the graph runs, with no new Run. The range is one unit long, so only the picture
    // at its start is wanted.
    ASSERT_EQ(graph->SetPositions(Units(position), Units(position) + 1), kOk);
    ASSERT_TRUE(graph->WaitForPicture(kPictureWaitMs)) << position;
    // With pictures of 0.04 s from 0, position 1.02 gives 25.5 and so picture 25, and 0.98 gives
    // 24. The 1e-6 keeps a quotient such as 24.9999999 from falling to 24 when 25 is meant. A
    // position before the first picture comes out negative and is raised to 0.
    const int expected =
        std::max(0, static_cast<int>(std::floor((position - first) / kPictureSeconds + 1e-6)));
    EXPECT_EQ(pictures.Samples().back().pictureNumber, expected) << position;
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, PreviewSeek,
                         ::testing::Values("clip.avi", "clip.mpg", "clip.flv", "clip.wmv",
                                           "clip.rm", "clip.mov", "clip.vob", "clip.mp4",
                                           "clip.m4v"),
                         [](const auto& instance) {
                           return testing::ClipTestName(instance.param);
                         });

}  // namespace
}  // namespace qrf
