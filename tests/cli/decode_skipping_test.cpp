// Pictures that the schedule never takes are left undecoded; with
// --exact-decode the files must come out byte for byte as when every
// picture is decoded in full. Without it the decoder may take shortcuts,
// which change pictures a little and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "reader/qrf_reader.h"
#include "support/qrfconv_process.h"
#include "support/scratch_folder.h"

namespace qrfconv {
namespace {

namespace fs = std::filesystem;
using testing::QrfconvProcess;
using testing::ScratchFolder;

struct OptionSet {
  const char* name;
  std::vector<std::string> options;
  // Whether the set's rate leaves pictures of these clips undecoded: none
  // can be at 30 a second.
  bool skips = true;
};

void PrintTo(const OptionSet& set, std::ostream* out) { *out << set.name; }

std::vector<std::string> EveryClip() {
  std::vector<std::string> clips;
  for (const fs::directory_entry& entry : fs::directory_iterator(QRF_TEST_MEDIA)) {
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
      clips.push_back(entry.path().string());
    }
  }
  std::sort(clips.begin(), clips.end());
  return clips;
}

// The pictures left undecoded, from the counts QRF_DECODE_COUNTS=1 has the
// library write for each conversion.
int Skipped(const std::string& err) {
  int skipped = 0;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    int decoded = 0;
    int count = 0;
    if (std::sscanf(line.c_str(), "qrf decoding: %d pictures decoded, %d skipped", &decoded,
                    &count) == 2) {
      skipped += count;
    }
  }
  return skipped;
}

// The shortcuts each conversion decoded with, from the same counts.
struct ShortcutsMet {
  int lowres = 0;      // conversions decoded at a reduced size
  int deblocking = 0;  // conversions that left out some deblocking
  int halved = 0;      // conversions that averaged pictures to half before scaling
};

ShortcutsMet Shortcuts(const std::string& err) {
  ShortcutsMet met;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    int lowres = 0;
    int skipLoopFilter = 0;
    int halved = 0;
    if (std::sscanf(line.c_str(), "qrf decoding: lowres %d, skip_loop_filter %d, halved %d",
                    &lowres, &skipLoopFilter, &halved) == 3) {
      met.lowres += lowres > 0;
      met.deblocking += skipLoopFilter > 0;
      met.halved += halved > 0;
    }
  }
  return met;
}

// Each file qrfconv wrote into the folder, by name.
std::map<std::string, std::string> Outputs(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = testing::ReadAll(entry.path().string());
  }
  return files;
}

// One option set per test, so they run side by side and a failure names
// its set.
class DecodeSkipping : public ::testing::TestWithParam<OptionSet> {};

TEST_P(DecodeSkipping, EveryClipConvertsAsWhenEveryPictureIsDecoded) {
  ScratchFolder scratch;
  const std::vector<std::string> clips = EveryClip();
  ASSERT_FALSE(clips.empty());
  unsetenv("QRF_DECODE_EVERY_PICTURE");
  const std::string config = std::string(QRF_SOURCE_DIR) + "/options/config.ini";
  const OptionSet& set = GetParam();
  int skipped = 0;
  std::map<bool, int> status;
  std::map<bool, std::map<std::string, std::string>> outputs;
  for (const bool everyPicture : {false, true}) {
    const std::string out = scratch / (set.name + std::string(everyPicture ? ".every" : ""));
    fs::create_directory(out);
    std::vector<std::string> args = {"-q", "-j", "2", "-o", out, "--config", config};
    if (!everyPicture) args.push_back("--exact-decode");
    args.insert(args.end(), set.options.begin(), set.options.end());
    args.insert(args.end(), clips.begin(), clips.end());
    // The child takes the environment as it is when it starts.
    setenv(everyPicture ? "QRF_DECODE_EVERY_PICTURE" : "QRF_DECODE_COUNTS", "1", 1);
    QrfconvProcess program(scratch, args, set.name);
    unsetenv("QRF_DECODE_EVERY_PICTURE");
    unsetenv("QRF_DECODE_COUNTS");
    status[everyPicture] = program.Wait();
    outputs[everyPicture] = Outputs(out);
    if (!everyPicture) {
      skipped += Skipped(program.Err());
      const ShortcutsMet met = Shortcuts(program.Err());
      EXPECT_EQ(met.lowres + met.deblocking + met.halved, 0) << "a shortcut despite --exact-decode";
    }
  }
  EXPECT_EQ(status[false], status[true]);
  // Some clips are meant to fail; the others must all have converted.
  EXPECT_GT(outputs[true].size(), clips.size() / 2);
  ASSERT_EQ(outputs[false].size(), outputs[true].size());
  for (const auto& [name, bytes] : outputs[true]) {
    EXPECT_TRUE(outputs[false][name] == bytes) << name << " differs";
  }
  // Some pictures must have gone undecoded, or the comparison proves
  // nothing.
  if (set.skips) {
    EXPECT_GT(skipped, 0);
  }
}

// The option sets of scripts/compare-outputs.
INSTANTIATE_TEST_SUITE_P(
    OptionSets, DecodeSkipping,
    ::testing::Values(
        OptionSet{"defaults", {}},
        OptionSet{"small-mono-8k",
                  {"--size", "96x64", "--fps", "14", "--mono", "--sample-rate", "8000"}},
        OptionSet{"stereo-44k-30fps", {"--stereo", "--sample-rate", "44100", "--fps", "30"}, false},
        OptionSet{"trim-left", {"--start", "2", "--end", "5", "--rotate", "left"}}),
    [](const ::testing::TestParamInfo<OptionSet>& set) {
      std::string name = set.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// Luma-weighted PSNR of two pictures of the same size, in dB.
double Psnr(const qrf::RgbImage& a, const qrf::RgbImage& b) {
  double squares = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
    squares += d * d;
  }
  if (squares == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.rgb.size()) / squares);
}

// Where a file's pictures shrink enough, the decoder leaves out work (every
// clip of the test media in the small set, under the sanitizers too): the
// sound part and the header stay byte for byte those of full decoding, and
// the pictures stay close to full decoding's, so no clip the shortcuts
// mishandle (pictures from the wrong place or in the wrong colours)
// passes.
TEST(DecoderShortcuts, ChangeThePicturesALittleAndNothingElse) {
  ScratchFolder scratch;
  const std::vector<std::string> clips = EveryClip();
  const std::string config = std::string(QRF_SOURCE_DIR) + "/options/config.ini";
  // Cut to fill the box, so the region, not only the scale, must map onto
  // the smaller pictures.
  const OptionSet set = {"small-screen", {"--size", "96x64", "--fit", "screen", "--fps", "14"}};
  std::map<bool, int> status;
  std::map<bool, std::string> folder;
  ShortcutsMet met;
  for (const bool exact : {false, true}) {
    folder[exact] = scratch / (exact ? "exact" : "shortcuts");
    fs::create_directory(folder[exact]);
    std::vector<std::string> args = {"-q", "-j", "2", "-o", folder[exact], "--config", config};
    if (exact) args.push_back("--exact-decode");
    args.insert(args.end(), set.options.begin(), set.options.end());
    args.insert(args.end(), clips.begin(), clips.end());
    setenv("QRF_DECODE_COUNTS", "1", 1);
    QrfconvProcess program(scratch, args, exact ? "exact" : "shortcuts");
    unsetenv("QRF_DECODE_COUNTS");
    status[exact] = program.Wait();
    if (!exact) met = Shortcuts(program.Err());
  }
  EXPECT_EQ(status[false], status[true]);
  // Every kind of shortcut must have been taken, or this proves nothing.
  EXPECT_GT(met.lowres, 0);
  EXPECT_GT(met.deblocking, 0);
  EXPECT_GT(met.halved, 0);

  const std::map<std::string, std::string> exact = Outputs(folder[true]);
  const std::map<std::string, std::string> shortcuts = Outputs(folder[false]);
  ASSERT_EQ(exact.size(), shortcuts.size());
  for (const auto& [name, bytes] : exact) {
    SCOPED_TRACE(name);
    qrf::QrfReader full(folder[true] + "/" + name);
    qrf::QrfReader cut(folder[false] + "/" + name);
    ASSERT_TRUE(full.problems().empty());
    ASSERT_TRUE(cut.problems().empty());
    const qrf::QrfLayout& layout = full.layout();
    // The sound part and the video header that follows it.
    const std::size_t kept = static_cast<std::size_t>(layout.audioBytes) + 51;
    ASSERT_GE(shortcuts.at(name).size(), kept);
    EXPECT_TRUE(shortcuts.at(name).compare(0, kept, bytes, 0, kept) == 0)
        << "the sound or the header differs";
    ASSERT_EQ(cut.layout().pictureCount, layout.pictureCount);
    std::vector<double> psnr;
    for (int n = 0; n < layout.pictureCount; ++n) {
      std::string problem;
      const qrf::RgbImage* picture = full.Picture(n, &problem);
      ASSERT_TRUE(picture) << problem;
      const qrf::RgbImage decoded = *picture;
      const qrf::RgbImage* other = cut.Picture(n, &problem);
      ASSERT_TRUE(other) << problem;
      psnr.push_back(Psnr(decoded, *other));
    }
    // JPEG's own losses at this room are about this size; pictures from the
    // wrong place or in the wrong colours are far below. The median, as a
    // damaged stream's concealment under frame threads may differ on a
    // picture from run to run.
    ASSERT_FALSE(psnr.empty());
    std::nth_element(psnr.begin(), psnr.begin() + psnr.size() / 2, psnr.end());
    EXPECT_GT(psnr[psnr.size() / 2], 24.0) << "pictures far from full decoding's";
  }
}

}  // namespace
}  // namespace qrfconv
