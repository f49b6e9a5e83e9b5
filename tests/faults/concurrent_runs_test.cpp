// Two qrfconv processes converting at once, with the same temporary folder:
// neither disturbs the other, and both write what one alone would.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/file_lines.h"

namespace qrfconv::testing {
namespace {

namespace fs = std::filesystem;

TEST(ConcurrentRuns, TwoConvertersAtOnceWriteWhatEachWouldAlone) {
  ScratchFolder scratch;
  const std::string sharedTemp = scratch / "tmp";
  const std::vector<std::string> clips = {TestClip("conversion_10s.avi"), TestClip("clip.mp4"),
                                          TestClip("odd_size.avi")};
  auto start = [&](const std::string& name) {
    const std::string out = scratch / name;
    // Both runs produce the same file names, so each needs an output folder of its own.
    fs::create_directory(out);
    std::vector<std::string> args = SmallJobOptions(out);
    args.insert(args.end(), clips.begin(), clips.end());
    return std::make_unique<QrfconvProcess>(scratch, args, name, sharedTemp);
  };
  // Both processes are started before the loop waits for either; starting the second inside the
  // loop would run them one after the other.
  const std::unique_ptr<QrfconvProcess> runs[] = {start("first"), start("second")};
  for (const auto& run : runs) {
    // A time-out yields an empty optional, which never equals 0, so a hang fails here as well as a
    // bad exit status.
    EXPECT_EQ(run->WaitFor(std::chrono::seconds(300)), 0) << run->Err();
    const std::vector<FileLine> lines = FileLines(*run);
    EXPECT_EQ(lines.size(), clips.size());
    for (const FileLine& line : lines) EXPECT_EQ(line.status, kFinish) << line.destination;
  }
  // Checked only after both have ended, since a running converter may still have files here.
  EXPECT_TRUE(fs::is_empty(sharedTemp));

  for (const char* name : {"conversion_10s.QRF", "clip.QRF", "odd_size.QRF"}) {
    const std::string a = scratch / ("first/" + std::string(name));
    const std::string b = scratch / ("second/" + std::string(name));
    // Whole contents are compared, so this holds only while nothing particular to a run, such as
    // its output folder, goes into the file.
    EXPECT_EQ(ReadAll(a), ReadAll(b)) << name;
  }
}

}  // namespace
}  // namespace qrfconv::testing
