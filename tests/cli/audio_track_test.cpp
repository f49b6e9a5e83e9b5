// qrfconv --audio-track as a user runs it on a dubbed film: the chosen
// track's sound is what the file plays, and a track the film lacks converts
// nothing and touches nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "qrfconv.h"
#include "reader/qrf_reader.h"
#include "support/qrfconv_run_fixture.h"
#include "support/scratch_folder.h"

namespace qrfconv {
namespace {

namespace fs = std::filesystem;
using testing::QrfconvRunFixture;
using testing::TestClip;

// two_languages.mkv: 440 Hz on track 1 (eng, the default), 1000 Hz on
// track 2 (deu).
constexpr double kEnglish = 440;
constexpr double kGerman = 1000;
constexpr const char* kTracks = "1: eng, stereo (default); 2: deu, mono";

// The tone of the first channel of the file's sound, in Hz, over the span
// it sounds (the file pads it with silence to its last record): swings from
// above a threshold to below its negative and back, so the coding's noise
// around zero counts for nothing.
double DominantTone(const std::string& qrf) {
  const qrf::QrfReader reader(qrf);
  std::string error;
  const std::unique_ptr<qrf::QrfSound> sound = reader.OpenSound(&error);
  if (!sound || sound->frames() == 0) {
    ADD_FAILURE() << qrf << ": " << error;
    return 0;
  }
  std::vector<std::int16_t> samples(static_cast<std::size_t>(sound->frames() * sound->channels()));
  const std::int64_t frames = sound->Read(samples.data(), sound->frames());
  constexpr int kThreshold = 1000;
  int swings = 0;
  int side = 0;
  std::int64_t first = 0;
  std::int64_t last = 0;
  for (std::int64_t i = 0; i < frames; ++i) {
    const int value = samples[static_cast<std::size_t>(i * sound->channels())];
    const int now = value > kThreshold ? 1 : value < -kThreshold ? -1 : 0;
    if (now == 0 || now == side) continue;
    if (side == 0) {
      first = i;
    } else {
      ++swings;
      last = i;
    }
    side = now;
  }
  if (last <= first) return 0;
  return swings / 2.0 * sound->sampleRate() / static_cast<double>(last - first);
}

class AudioTrack : public QrfconvRunFixture {
 protected:
  const std::string qrf_ = scratch_ / "two_languages.QRF";
};

TEST_F(AudioTrack, TheChosenTracksSoundIsWhatTheFilePlays) {
  struct Case {
    std::vector<std::string> options;
    double tone;
  };
  // The forms a language may take are the probe's to tell apart.
  const Case cases[] = {
      {{}, kEnglish},
      {{"--audio-track", "2"}, kGerman},
      {{"--audio-track", "deu"}, kGerman},
      {{"--audio-track", "eng"}, kEnglish},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "default" : c.options.back());
    std::vector<std::string> args{"-o", scratch_.path().string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(TestClip("two_languages.mkv"));
    ASSERT_EQ(Run(args), kExitConverted) << out_ << err_;
    EXPECT_NEAR(DominantTone(qrf_), c.tone, 0.03 * c.tone);
  }
}

TEST_F(AudioTrack, ATrackTheFileLacksConvertsNothingAndKeepsAnOlderFile) {
  const std::string older = "an older conversion";
  for (const char* choice : {"3", "xyz", "fra"}) {
    SCOPED_TRACE(choice);
    testing::WriteText(qrf_, older);
    EXPECT_EQ(Run({"-o", scratch_.path().string(), "--audio-track", choice,
                   TestClip("two_languages.mkv")}),
              kExitSomeFailed);
    EXPECT_EQ(out_, qrf_ + "  0 KB  Not converted: no sound track " + choice + " (the file has " +
                        kTracks + ")\n");
    EXPECT_EQ(testing::ReadAll(qrf_), older);
  }
}

// Each file's own tracks decide, in the processes of -j too.
TEST_F(AudioTrack, EachFileOfARunIsCheckedForTheTrack) {
  EXPECT_EQ(Run({"-j", "2", "-o", scratch_.path().string(), "--audio-track", "2",
                 TestClip("two_languages.mkv"), TestClip("clip.mp4"), TestClip("video_only.mp4")}),
            kExitSomeFailed);
  EXPECT_NEAR(DominantTone(qrf_), kGerman, 0.03 * kGerman);
  const std::vector<std::string> expected{
      scratch_ / "clip.QRF" +
          "  -  Not converted: no sound track 2 (the file has 1: stereo (default))",
      scratch_ / "video_only.QRF" + "  -  Not converted: no sound track 2 (the file has none)"};
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = out_.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(out_.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 3u) << out_;
  EXPECT_TRUE(lines[0].ends_with(" KB  Finish")) << lines[0];
  EXPECT_EQ(lines[1], expected[0]);
  EXPECT_EQ(lines[2], expected[1]);
  EXPECT_FALSE(fs::exists(scratch_ / "clip.QRF"));
  EXPECT_FALSE(fs::exists(scratch_ / "video_only.QRF"));
}

}  // namespace
}  // namespace qrfconv
