// Disks that let a job down: the temporary folder fills up while the sound
// and the pictures are captured, the output folder fills up while the QRF
// file is put together, the output folder cannot be written or goes away.
// Each file ends with its failure in the program's words, leaves nothing
// behind, and the next file of the batch still converts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "support/file_lines.h"
#include "support/sanitizers.h"
#include "support/small_tmpfs.h"

namespace qrfconv::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kRunTimeout{300};

// Ten seconds with stereo 44.1 kHz sound, then three with 8 kHz mono: the
// first needs far more room than the second.
const std::string kLongFile = TestClip("conversion_10s.avi");
const std::string kShortFile = TestClip("mono_8k.avi");

class DiskFaults : public ::testing::Test {
 protected:
  // Converts the long file, then the short one.
  std::vector<FileLine> ConvertBoth(std::vector<std::string> args,
                                    const std::string& tempFolder = "") {
    args.push_back(kLongFile);
    args.push_back(kShortFile);
    QrfconvProcess run(scratch_, args, "qrfconv", tempFolder);
    const std::optional<int> status = run.WaitFor(kRunTimeout);
    EXPECT_TRUE(status.has_value()) << "qrfconv hung";
    EXPECT_EQ(status, 1) << run.Err();
    EXPECT_EQ(run.TemporaryFiles(), std::vector<std::string>{});
    std::vector<FileLine> lines = FileLines(run);
    EXPECT_EQ(lines.size(), 2u) << run.Out();
    lines.resize(2);
    return lines;
  }

  std::string Output() {
    const std::string folder = scratch_ / "out";
    fs::create_directories(folder);
    return folder;
  }

  ScratchFolder scratch_;
};

TEST_F(DiskFaults, TemporaryFolderFillsDuringCapture) {
  if (kThreadSanitizer) {
    GTEST_SKIP() << "ThreadSanitizer keeps a file of its own in TMPDIR, which takes the room";
  }
  struct Case {
    const char* what;
    const char* rate;  // KB of pictures per second
    int kilobytes;     // room in the temporary folder
  };
  // ".audio" grows by 176 KB a second of the long file; ".video" by the rate.
  const Case cases[] = {{"sound fills it", "8", 512}, {"pictures fill it", "400", 1536}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SmallTmpfs temp(scratch_ / (std::string("tmp-") + c.rate), c.kilobytes);
    QRF_SKIP_UNLESS_MOUNTED(temp);
    const std::vector<FileLine> lines =
        ConvertBoth(SmallJobOptions(Output(), {"--rate", c.rate}), temp.folder());
    EXPECT_EQ(lines[0].status, "The temporary folder is full.");
    ExpectCleanEnding(scratch_, lines[0]);
    EXPECT_EQ(lines[1].status, kFinish);
    ExpectCleanEnding(scratch_, lines[1]);
  }
}

TEST_F(DiskFaults, OutputFolderFillsDuringAssembly) {
  // The long file's QRF needs about 190 KB, the short one's about 60 KB.
  const SmallTmpfs output(scratch_ / "small-out", 128);
  QRF_SKIP_UNLESS_MOUNTED(output);
  const std::vector<FileLine> lines = ConvertBoth(SmallJobOptions(output.folder()));
  EXPECT_EQ(lines[0].status, "The output folder " + output.folder() + " is full.");
  ExpectCleanEnding(scratch_, lines[0]);
  EXPECT_EQ(lines[1].status, kFinish);
  ExpectCleanEnding(scratch_, lines[1]);
}

TEST_F(DiskFaults, OutputFolderThatCannotBeWrittenIsRefusedBeforeConverting) {
  // Root writes through permission bits; only a read-only mount stops it.
  std::optional<SmallTmpfs> readOnly;
  std::string folder = scratch_ / "read-only";
  if (geteuid() == 0) {
    readOnly.emplace(folder, 64, SmallTmpfs::Access::ReadOnly);
    QRF_SKIP_UNLESS_MOUNTED(*readOnly);
  } else {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  std::vector<std::string> args = SmallJobOptions(folder);
  args.push_back(kLongFile);
  args.push_back(kShortFile);
  QrfconvProcess run(scratch_, args);
  const std::optional<int> status = run.WaitFor(kRunTimeout);
  ASSERT_TRUE(status.has_value()) << "qrfconv hung";
  EXPECT_EQ(status, 2);
  const std::string err = run.Err();
  EXPECT_EQ(err.rfind("qrfconv: The output folder " + folder + " cannot be written: ", 0), 0u)
      << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(run.Out(), "") << "no file was started";
  EXPECT_EQ(run.TemporaryFiles(), std::vector<std::string>{});
}

TEST_F(DiskFaults, OutputFolderGoneDuringCaptureFailsThatFileOnly) {
  const std::string out = Output();
  std::vector<std::string> args = SmallJobOptions(out);
  args.push_back(kLongFile);
  args.push_back(kShortFile);
  QrfconvProcess run(scratch_, args);
  ASSERT_TRUE(WaitUntil([&] { return run.CaptureRunning(); }));
  fs::remove_all(out);
  // Back once the first file has given up on it.
  ASSERT_TRUE(WaitUntil([&] { return !run.OutLines().empty(); }));
  fs::create_directories(out);

  const std::optional<int> status = run.WaitFor(kRunTimeout);
  ASSERT_TRUE(status.has_value()) << "qrfconv hung";
  EXPECT_EQ(status, 1);
  const std::vector<FileLine> lines = FileLines(run);
  ASSERT_EQ(lines.size(), 2u) << run.Out();
  EXPECT_EQ(lines[0].status, "The output folder " + out + " does not exist.");
  ExpectCleanEnding(scratch_, lines[0]);
  EXPECT_EQ(lines[1].status, kFinish);
  ExpectCleanEnding(scratch_, lines[1]);
  EXPECT_EQ(run.TemporaryFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qrfconv::testing
