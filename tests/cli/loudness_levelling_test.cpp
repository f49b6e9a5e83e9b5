// Levelled sound measured as a player plays it: made sources converted
// through the five exports, the QRF's sound decoded by the QRF reader and
// measured to EBU R128.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file_converter.h"
#include "platform/folders.h"
#include "platform/host_message_queue.h"
#include "qrf/qrf.h"
#include "reader/qrf_reader.h"
#include "support/scratch_folder.h"

namespace qrfconv {
namespace {

using testing::ScratchFolder;

constexpr double kTarget = -16.0;
// -1 dBTP: no sample of the decoded sound may pass it.
const double kPeakLimit = std::pow(10.0, -1.0 / 20);

struct Measured {
  double loudness = 0;  // LUFS
  double truePeak = 0;  // full scale 1
  int loudestSample = 0;
};

// The QRF file's sound as the reader decodes it.
std::optional<Measured> MeasureQrfSound(const std::string& path) {
  const qrf::QrfReader reader(path);
  std::string error;
  const std::unique_ptr<qrf::QrfSound> sound = reader.OpenSound(&error);
  if (!sound) {
    ADD_FAILURE() << error;
    return std::nullopt;
  }
  ebur128_state* meter = ebur128_init(static_cast<unsigned>(sound->channels()),
                                      static_cast<unsigned long>(sound->sampleRate()),
                                      EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  Measured m;
  std::vector<std::int16_t> block(4096 * static_cast<std::size_t>(sound->channels()));
  while (const std::int64_t frames = sound->Read(block.data(), 4096)) {
    ebur128_add_frames_short(meter, block.data(), static_cast<std::size_t>(frames));
    for (std::int64_t i = 0; i < frames * sound->channels(); ++i) {
      m.loudestSample = std::max(m.loudestSample, std::abs(int{block[i]}));
    }
  }
  ebur128_loudness_global(meter, &m.loudness);
  for (int c = 0; c < sound->channels(); ++c) {
    double peak = 0;
    ebur128_true_peak(meter, static_cast<unsigned>(c), &peak);
    m.truePeak = std::max(m.truePeak, peak);
  }
  ebur128_destroy(&meter);
  return m;
}

struct LevellingCase {
  const char* name;
  const char* sound;  // an ffmpeg lavfi source of 5 seconds, 44100 Hz
  bool level;
  std::optional<double> loudness;  // LUFS, within 1 LU; none: unmeasurable (silence)
};

class LoudnessLevelling : public ::testing::TestWithParam<LevellingCase> {
 protected:
  void TearDown() override { CloseTranscoder(); }

  std::string MakeSource(const char* sound) {
    const std::string path = scratch_ / "source.mkv";
    const std::string command =
        std::string("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=10:duration=5 ") +
        "-f lavfi -i \"" + sound + "\" -shortest -c:v mpeg4 -c:a pcm_s16le '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }

  ScratchFolder scratch_;
  platform::HostMessageQueue host_;
  std::atomic<bool> never_{false};
};

// Pink noise as a stand-in for dialogue at about -35 LUFS; a faint tone with a
// click near full scale every second, whose peaks limit the gain; silence.
const LevellingCase kCases[] = {
    {"QuietNoiseReachesTheTarget",
     "anoisesrc=color=pink:amplitude=0.5:duration=5:sample_rate=44100,volume=-14dB,"
     "aformat=channel_layouts=stereo",
     true, kTarget},
    {"QuietNoiseUnlevelledStaysQuiet",
     "anoisesrc=color=pink:amplitude=0.5:duration=5:sample_rate=44100,volume=-14dB,"
     "aformat=channel_layouts=stereo",
     false, -35.5},
    {"ClicksKeepTheirPeaksWithinTheLimit",
     "aevalsrc=0.03*sin(2*PI*440*t)+if(lt(mod(t\\,1)\\,0.002)\\,0.95*sin(2*PI*1500*t)\\,0)"
     ":s=44100:d=5",
     true, std::nullopt},
    {"SilenceStaysSilent", "anullsrc=r=44100:cl=stereo,atrim=duration=5", true, std::nullopt},
};

TEST_P(LoudnessLevelling, DecodedSoundMeasures) {
  const LevellingCase& c = GetParam();
  ConversionSettings settings;
  TranscodeParams& p = settings.params;
  p.targetWidth = 96;
  p.targetHeight = 64;
  p.fitWhole = 1;
  p.sampleRate = 22050;
  p.channels = 2;
  p.frameRate = 10;
  p.graphicRate = 25;
  p.compressionAccuracy = 80;
  p.levelLoudness = c.level ? 1 : 0;
  const std::string destination = scratch_ / "out.QRF";
  const FileOutcome outcome =
      ConvertFile(host_, MakeSource(c.sound), destination, settings, {}, never_);
  ASSERT_EQ(outcome.result, FileResult::Converted) << outcome.status;
  // The measuring pass's scratch file too.
  EXPECT_TRUE(std::filesystem::is_empty(platform::PrivateTempFolder()));

  const std::optional<Measured> m = MeasureQrfSound(destination);
  ASSERT_TRUE(m);
  if (c.loudness) {
    EXPECT_NEAR(m->loudness, *c.loudness, 1.0);
  }
  if (c.level) {
    EXPECT_LE(m->truePeak, kPeakLimit);
    EXPECT_LE(m->loudestSample, static_cast<int>(kPeakLimit * 32768));
  }
  if (std::string(c.sound).starts_with("anullsrc")) {
    EXPECT_EQ(m->loudestSample, 0);
    EXPECT_FALSE(std::isfinite(m->loudness));
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, LoudnessLevelling, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qrfconv
