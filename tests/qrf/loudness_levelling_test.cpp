// The levelling's gain rule and its scratch file, on made sound files.
#include "sound/loudness_levelling.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace qrf {
namespace {

namespace fs = std::filesystem;

double Decibels(float gain) { return 20 * std::log10(gain); }

TEST(LevellingGain, AimsAtTheTargetWithinThePeakLimit) {
  struct Case {
    const char* name;
    Loudness measured;
    double gainDb;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The first two rows put the target at -16: -35 + 19 and -8 - 8. In the third the target alone
  // would ask for 14 dB, but a peak of 0.5 lies at -6.02 dB and may rise only to -1 dB, which
  // leaves 5.02 dB.
  const Case cases[] = {
      {"quiet dialogue is raised", {-35.0, 0.05}, 19.0},
      {"loud music is lowered", {-8.0, 1.0}, -8.0},
      {"a peak near full scale holds the gain back", {-30.0, 0.5}, -1.0 + 6.0206},
      {"silence gets none", {-inf, 0.0}, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Decibels(LevellingGain(c.measured)), c.gainDb, 0.01) << c.name;
  }
}

class LevelledFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    folder_ = fs::temp_directory_path() / ("levelled-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(Path("source.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    // Two seconds of a quiet 1 kHz tone in mono, so the sample count is also the frame count that
    // sf_writef_float expects.
    std::vector<float> tone(44100 * 2);
    for (std::size_t i = 0; i < tone.size(); ++i) {
      tone[i] = 0.01f * static_cast<float>(
                            std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / 44100));
    }
    sf_writef_float(file, tone.data(), static_cast<sf_count_t>(tone.size()));
    sf_close(file);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path folder_;
};

TEST_F(LevelledFile, LeavesOnlyTheCodedSound) {
  ASSERT_TRUE(
      ConvertAudioLevelled(Path("source.wav"), Path("coded.wav"), 22050, 1, [] { return true; }));
  // The source and the coded file; a scratch file left behind would make it three.
  EXPECT_EQ(Names().size(), 2u);
  EXPECT_TRUE(fs::exists(Path("coded.wav")));
}

TEST_F(LevelledFile, GivesUpWhenTheJobStops) {
  int blocks = 0;
  EXPECT_FALSE(ConvertAudioLevelled(Path("source.wav"), Path("coded.wav"), 22050, 1,
                                    [&blocks] { return ++blocks < 3; }));
  EXPECT_FALSE(fs::exists(Path("coded.wav.measured")));
}

}  // namespace
}  // namespace qrf
