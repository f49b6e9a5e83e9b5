// Damaged and changing sources: every broken clip of the test media, mutated
// copies of good clips (bytes flipped, cut at random places), and a source
// deleted or cut while it converts. Each ends, within a time-out, with a
// sound QRF file or a failure line and no file, leaves no temporary file,
// and the next file of the batch still converts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>

#include "support/file_lines.h"

namespace qrfconv::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kCaseTimeout{180};
const std::string kNextFile = TestClip("mono_8k.avi");

// Converts source and then the next file; every outcome but a clean one fails.
void ExpectBatchEndsCleanly(const ScratchFolder& scratch, QrfconvProcess& run) {
  const std::optional<int> status = run.WaitFor(kCaseTimeout);
  ASSERT_TRUE(status.has_value()) << "qrfconv hung";
  EXPECT_TRUE(status == 0 || status == 1) << "exit status " << *status << "\n" << run.Err();
  const std::vector<FileLine> lines = FileLines(run);
  ASSERT_EQ(lines.size(), 2u) << run.Out();
  ExpectCleanEnding(scratch, lines[0]);
  EXPECT_EQ(lines[1].status, kFinish);
  ExpectCleanEnding(scratch, lines[1]);
  EXPECT_EQ(run.TemporaryFiles(), std::vector<std::string>{});
}

std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

enum class Damage { None, FlipBytes, Cut };

struct DamagedSource {
  std::string clip;
  Damage damage;
  unsigned seed;
};

// Twenty bytes anywhere changed, or the file cut somewhere in its body; the
// seed makes every run damage the same places.
std::vector<char> Damaged(std::vector<char> bytes, Damage damage, unsigned seed) {
  std::mt19937 random(seed);
  if (damage == Damage::FlipBytes) {
    std::uniform_int_distribution<std::size_t> at(0, bytes.size() - 1);
    std::uniform_int_distribution<int> mask(1, 255);
    for (int i = 0; i < 20; ++i) bytes[at(random)] ^= static_cast<char>(mask(random));
  } else if (damage == Damage::Cut) {
    std::uniform_int_distribution<std::size_t> at(bytes.size() / 20, bytes.size() * 19 / 20);
    bytes.resize(at(random));
  }
  return bytes;
}

void PrintTo(const DamagedSource& source, std::ostream* out) {
  *out << source.clip << " damage " << static_cast<int>(source.damage) << " seed " << source.seed;
}

std::vector<DamagedSource> Sources() {
  std::vector<DamagedSource> sources;
  for (const char* broken : {"not_video.avi", "empty.mp4", "truncated.mp4", "no_index.mp4",
                             "damaged.avi", "video_only.mp4", "audio_only.mp3"}) {
    sources.push_back({broken, Damage::None, 0});
  }
  unsigned seed = 1;
  for (const char* good : {"clip.avi", "clip.mp4", "clip.mpg", "clip.flv", "clip.wmv", "clip.mov",
                           "clip.vob", "clip.rm"}) {
    for (Damage damage : {Damage::FlipBytes, Damage::Cut})
      sources.push_back({good, damage, seed++});
  }
  return sources;
}

std::string SourceName(const ::testing::TestParamInfo<DamagedSource>& info) {
  const char* damage[] = {"as_made", "flipped", "cut"};
  std::string name = info.param.clip + "_" + damage[static_cast<int>(info.param.damage)];
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class DamagedSourceTest : public ::testing::TestWithParam<DamagedSource> {
 protected:
  ScratchFolder scratch_;
};

TEST_P(DamagedSourceTest, EndsCleanly) {
  const DamagedSource& s = GetParam();
  const std::string source = scratch_ / ("source" + fs::path(s.clip).extension().string());
  WriteBytes(source, Damaged(ReadBytes(TestClip(s.clip)), s.damage, s.seed));
  const std::string out = scratch_ / "out";
  fs::create_directory(out);
  std::vector<std::string> args = SmallJobOptions(out, {"--end", "2"});
  args.push_back(source);
  args.push_back(kNextFile);
  QrfconvProcess run(scratch_, args);
  ExpectBatchEndsCleanly(scratch_, run);
}

INSTANTIATE_TEST_SUITE_P(Clips, DamagedSourceTest, ::testing::ValuesIn(Sources()), SourceName);

// The source changes under a running job. A deleted file stays readable
// through the open handle; a cut one ends early.
TEST(ChangingSource, DeletedOrCutWhileConvertingEndsCleanly) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> change;
  };
  const Case cases[] = {
      {"deleted", [](const std::string& path) { fs::remove(path); }},
      {"cut to a third",
       [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 3); }},
      {"emptied", [](const std::string& path) { fs::resize_file(path, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const std::string source = scratch / "source.avi";
    fs::copy_file(TestClip("conversion_10s.avi"), source);
    const std::string out = scratch / "out";
    fs::create_directory(out);
    std::vector<std::string> args = SmallJobOptions(out);
    args.push_back(source);
    args.push_back(kNextFile);
    QrfconvProcess run(scratch, args);
    ASSERT_TRUE(WaitUntil([&] { return run.CaptureRunning(); }));
    c.change(source);
    ExpectBatchEndsCleanly(scratch, run);
  }
}

}  // namespace
}  // namespace qrfconv::testing
