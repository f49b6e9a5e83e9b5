// Pictures that the schedule never takes are left undecoded; the files must
// come out byte for byte as when every picture is decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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
};

// The option sets of scripts/compare-outputs.
const OptionSet kOptionSets[] = {
    {"defaults", {}},
    {"small-mono-8k", {"--size", "96x64", "--fps", "14", "--mono", "--sample-rate", "8000"}},
    {"stereo-44k-30fps", {"--stereo", "--sample-rate", "44100", "--fps", "30"}},
    {"trim-left", {"--start", "2", "--end", "5", "--rotate", "left"}},
};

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

// Each file qrfconv wrote into the folder, by name.
std::map<std::string, std::string> Outputs(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = testing::ReadAll(entry.path().string());
  }
  return files;
}

TEST(DecodeSkipping, EveryClipConvertsAsWhenEveryPictureIsDecoded) {
  ScratchFolder scratch;
  const std::vector<std::string> clips = EveryClip();
  ASSERT_FALSE(clips.empty());
  unsetenv("QRF_DECODE_EVERY_PICTURE");
  const std::string config = std::string(QRF_SOURCE_DIR) + "/options/config.ini";
  int skipped = 0;
  for (const OptionSet& set : kOptionSets) {
    SCOPED_TRACE(set.name);
    std::map<bool, int> status;
    std::map<bool, std::map<std::string, std::string>> outputs;
    for (const bool everyPicture : {false, true}) {
      const std::string out = scratch / (set.name + std::string(everyPicture ? ".every" : ""));
      fs::create_directory(out);
      std::vector<std::string> args = {"-q", "-j", "2", "-o", out, "--config", config};
      args.insert(args.end(), set.options.begin(), set.options.end());
      args.insert(args.end(), clips.begin(), clips.end());
      // The child takes the environment as it is when it starts.
      setenv(everyPicture ? "QRF_DECODE_EVERY_PICTURE" : "QRF_DECODE_COUNTS", "1", 1);
      QrfconvProcess program(scratch, args, set.name);
      unsetenv("QRF_DECODE_EVERY_PICTURE");
      unsetenv("QRF_DECODE_COUNTS");
      status[everyPicture] = program.Wait();
      outputs[everyPicture] = Outputs(out);
      if (!everyPicture) skipped += Skipped(program.Err());
    }
    EXPECT_EQ(status[false], status[true]);
    // Some clips are meant to fail; the others must all have converted.
    EXPECT_GT(outputs[true].size(), clips.size() / 2);
    ASSERT_EQ(outputs[false].size(), outputs[true].size());
    for (const auto& [name, bytes] : outputs[true]) {
      EXPECT_TRUE(outputs[false][name] == bytes) << name << " differs";
    }
  }
  // Some pictures must have gone undecoded (none can at 30 fps from these
  // clips), or the comparison proves nothing.
  EXPECT_GT(skipped, 0);
}

}  // namespace
}  // namespace qrfconv
