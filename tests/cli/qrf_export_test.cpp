// qrfconv --export and --export-video: the numbered clip's pictures as PNG
// files in playing order or as a lossless video, its sound as 16-bit PCM,
// and exports that are refused or fail leaving nothing behind.
#include "qrf_export.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "command_line.h"
#include "qrfconv.h"
#include "support/numbered_qrf.h"
#include "support/qrfconv_process.h"
#include "support/scratch_folder.h"

namespace qrfconv {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// Directory iteration has no set order, so the names are sorted before tests compare them or look
// at the first and last. The order is by byte: digits come before letters, and capitals before
// small letters. The folder must exist, since the iterator throws otherwise.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Uses libpng's simplified API, which needs the version set before the file is opened and the
// output format set between the two read calls. A failure in either call gives nullopt.
std::optional<qrf::RgbImage> ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  // Set before the buffer is sized, because PNG_IMAGE_SIZE depends on the format: width x height x
  // 3 bytes for RGB. A row stride of 0 in the final read then means rows packed without padding,
  // as RgbImage is compared elsewhere.
  image.format = PNG_FORMAT_RGB;
  qrf::RgbImage picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return std::nullopt;
  return picture;
}

class QrfExport : public ::testing::Test {
 protected:
  // Each test starts with a scratch folder holding numbered.QRF alone. Tests that list the whole
  // folder rely on this, so another file made here would have to be added to their expected names.
  void SetUp() override { ASSERT_TRUE(testing::WriteNumberedQrf({}, qrf_)); }

  // qrfconv in-process; its output lines in out_ and err_.
  int Run(const std::vector<std::string>& args, bool interrupted = false) {
    // Temporary files catch the output without adding a name to the scratch folder, which some
    // tests list in full.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // The flag is fixed before the run starts, so an interrupted case finds it set from the first
    // check on, and the result does not depend on timing.
    const std::atomic<bool> interrupt{interrupted};
    const int status = RunQrfconv(args, {out, err, false}, interrupt);
    out_ = Contents(out);
    err_ = Contents(err);
    return status;
  }

  // Takes the stream just as the run left it: the position after the last write is the text's
  // length, and rewinding is what allows reading after writing. Nothing written gives an empty
  // string. The stream is closed here, so it can be passed only once.
  static std::string Contents(std::FILE* file) {
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text;
  }

  // Declared before qrf_, whose initializer builds a path from it; members are initialized in this
  // order.
  ScratchFolder scratch_;
  const std::string qrf_ = scratch_ / "numbered.QRF";
  std::string out_;
  std::string err_;
};

TEST_F(QrfExport, WritesEveryPlayedPictureAndTheSound) {
  const qrf::QrfReader reader(qrf_);
  const qrf::QrfLayout& layout = reader.layout();
  // Neither of the two folders exists yet, so the export has to make the parent as well.
  const fs::path folder = scratch_.path() / "made" / "export";
  ASSERT_EQ(Run({"--export", folder.string(), qrf_}), kExitConverted) << err_;
  EXPECT_EQ(out_, folder.string() + "  " + std::to_string(layout.pictureCount) +
                      " pictures, sound.wav\n");

  const std::vector<std::string> names = Names(folder);
  // One file for each picture and one for the sound. This must hold before the loop below, which
  // indexes names by picture.
  ASSERT_EQ(names.size(), static_cast<std::size_t>(layout.pictureCount) + 1);
  EXPECT_EQ(names.front(), "000001.png");
  EXPECT_EQ(names.back(), "sound.wav");
  int previous = -1;
  for (int i = 0; i < layout.pictureCount; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(names[i], ExportPictureName(i + 1, layout.pictureCount));
    const std::optional<qrf::RgbImage> picture = ReadPng(folder / names[i]);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, layout.width);
    EXPECT_EQ(picture->height, layout.height);
    // The clip starts at 2 s and stores ten pictures a second, so picture 5 belongs to 2.5 s. A
    // number may be off by one, but it must also rise from picture to picture, so the tolerance
    // cannot hide a repeated or swapped one.
    const int number = testing::PictureNumber(*picture);
    EXPECT_NEAR(number, testing::ClipNumberAt(2 + i / 10.0), 1);
    EXPECT_GT(number, previous);
    previous = number;
  }

  // libsndfile wants the format field zero when it opens a file for reading, and fills the struct
  // in itself. The values stay valid after the close, so the handle is released before the checks.
  SF_INFO info{};
  SNDFILE* wav = sf_open((folder / "sound.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(wav, nullptr);
  sf_close(wav);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(info.samplerate, layout.sampleRate);
  EXPECT_EQ(info.channels, layout.channels);
  EXPECT_EQ(info.frames, layout.audioFrames);
}

TEST_F(QrfExport, RefusalsAndFailuresLeaveNothingOfTheExport) {
  const std::string damaged = scratch_ / "damaged.QRF";
  fs::copy_file(qrf_, damaged);
  // Five bytes short, the last record is no longer whole, which is the fault two of the cases
  // expect.
  fs::resize_file(damaged, fs::file_size(damaged) - 5);
  struct Case {
    const char* what;
    std::vector<std::string> before;  // files in the folder; none: no folder
    std::string file;
    bool interrupted;
    int status;
    std::string error;
  };
  // An earlier export is recognised by sound.wav or by a numbered picture, even beside unrelated
  // files; notes.txt alone does not count as one. The damaged and interrupted cases run both with
  // and without a folder, because only a folder that was there before may remain.
  const Case cases[] = {
      {"earlier sound",
       {"sound.wav"},
       qrf_,
       false,
       kExitSomeFailed,
       "already holds an export (sound.wav)"},
      {"earlier picture",
       {"notes.txt", "000123.png"},
       qrf_,
       false,
       kExitSomeFailed,
       "already holds an export (000123.png)"},
      {"damaged file",
       {},
       damaged,
       false,
       kExitSomeFailed,
       "the records do not fill the file in whole records of R bytes"},
      {"damaged file, folder kept",
       {"notes.txt"},
       damaged,
       false,
       kExitSomeFailed,
       "the records do not fill"},
      {"missing file", {}, scratch_ / "missing.QRF", false, kExitSomeFailed, "not found"},
      {"Ctrl-C", {}, qrf_, true, kExitInterrupted, ""},
      {"Ctrl-C, folder kept", {"notes.txt"}, qrf_, true, kExitInterrupted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path parent = scratch_.path() / "parent";
    const fs::path folder = parent / "export";
    // Removing the parent, not just the export folder, lets every case start from nothing and
    // makes the check for leftover parents below meaningful.
    fs::remove_all(parent);
    for (const std::string& name : c.before) {
      fs::create_directories(folder);
      testing::WriteText((folder / name).string(), name);
    }
    EXPECT_EQ(Run({"--export", folder.string(), c.file}, c.interrupted), c.status);
    EXPECT_EQ(out_, "");
    // Searching for an empty string succeeds at position 0, so the Ctrl-C cases put no condition
    // on the error text.
    EXPECT_NE(err_.find(c.error), std::string::npos) << err_;
    // With no folder beforehand, the parent made on the way must be gone too. Otherwise the folder
    // must hold exactly the names it had.
    if (c.before.empty()) {
      EXPECT_FALSE(fs::exists(parent));
    } else {
      // Sorted in a copy to match Names: the case listing notes.txt before 000123.png is compared
      // with the picture first.
      std::vector<std::string> before = c.before;
      std::sort(before.begin(), before.end());
      EXPECT_EQ(Names(folder), before);
    }
  }
}

TEST_F(QrfExport, AFolderWithOtherFilesTakesTheExport) {
  const fs::path folder = scratch_.path() / "export";
  fs::create_directory(folder);
  testing::WriteText((folder / "notes.txt").string(), "kept");
  ASSERT_EQ(Run({"-q", "--export", folder.string(), qrf_}), kExitConverted) << err_;
  EXPECT_EQ(out_, "");
  const std::vector<std::string> names = Names(folder);
  EXPECT_EQ(names.back(), "sound.wav");
  // Byte order puts the numbered pictures first, then notes.txt, then sound.wav, so the kept file
  // is the last but one.
  EXPECT_EQ(names[names.size() - 2], "notes.txt");
  EXPECT_EQ(names.front(), "000001.png");
}

// What a standard tool sees in a video: ffprobe's entries, or the pictures
// ffmpeg decodes from it.
std::string ToolOutput(const std::string& command) {
  // The command goes through the shell, hence the quotes callers put around paths. The exit status
  // is not looked at: a tool that fails shows up as missing or short output, which the callers
  // check for. A pipe that does not open gives an empty string.
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string text;
  char buffer[4096];
  while (pipe && !std::feof(pipe)) text.append(buffer, std::fread(buffer, 1, sizeof buffer, pipe));
  if (pipe) pclose(pipe);
  return text;
}

TEST_F(QrfExport, VideoPlaysAtTheFileRateWithAllPicturesAndSound) {
  qrf::QrfReader reader(qrf_);
  const qrf::QrfLayout& layout = reader.layout();
  const std::string video = scratch_ / "numbered.mkv";
  ASSERT_EQ(Run({"--export-video", video, qrf_}), kExitConverted) << err_;
  EXPECT_EQ(out_, video + "  " + std::to_string(layout.pictureCount) + " pictures, sound\n");
  // The complete listing also shows that no temporary file stays beside the video. Capitals sort
  // first, so .QRF precedes .mkv.
  EXPECT_EQ(Names(scratch_.path()), (std::vector<std::string>{"numbered.QRF", "numbered.mkv"}));

  const std::string probe = ToolOutput(
      "ffprobe -v error -count_frames -show_entries "
      "stream=codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate,channels:"
      "format=duration -of default=noprint_wrappers=1 '" +
      video + "'");
  const std::string rate = std::to_string(layout.framesPerSecond) + "/1";
  for (const std::string& entry : std::vector<std::string>{
           "codec_name=ffv1", "width=" + std::to_string(layout.width),
           "height=" + std::to_string(layout.height), "r_frame_rate=" + rate,
           "nb_read_frames=" + std::to_string(layout.pictureCount), "codec_name=pcm_s16le",
           "sample_rate=" + std::to_string(layout.sampleRate),
           "channels=" + std::to_string(layout.channels)}) {
    // The line end is part of the search, so that width=96 is not found inside width=960.
    EXPECT_NE(probe.find(entry + "\n"), std::string::npos) << entry << "\n" << probe;
  }
  // As long as the longer of pictures and sound.
  const auto duration = probe.find("duration=");
  ASSERT_NE(duration, std::string::npos) << probe;
  // The 9 skips the letters of "duration=", and stod stops by itself at the end of the line.
  EXPECT_NEAR(std::stod(probe.substr(duration + 9)),
              std::max(layout.PictureSeconds(), layout.AudioSeconds()), 0.002);

  // Lossless: the pictures decode with their numbers, in order.
  const std::string rgb =
      ToolOutput("ffmpeg -v error -i '" + video + "' -f rawvideo -pix_fmt rgb24 -");
  // The first factor is made size_t so that the whole product is computed in that type. The size
  // check after it guards the comparison loop, which reads rgb at i x pictureBytes without further
  // bounds checks.
  const std::size_t pictureBytes = std::size_t(layout.width) * layout.height * 3;
  ASSERT_EQ(rgb.size(), pictureBytes * layout.pictureCount);
  std::string problem;
  for (int i = 0; i < layout.pictureCount; ++i) {
    const qrf::RgbImage* stored = reader.Picture(i, &problem);
    ASSERT_TRUE(stored) << problem;
    // The tool's output is held as char, which may be signed: a byte of 200 would then read as -56
    // and differ from the stored 200 without the cast.
    EXPECT_TRUE(
        std::equal(stored->rgb.begin(), stored->rgb.end(), rgb.begin() + i * pictureBytes,
                   [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
        << "picture " << i;
  }
}

TEST_F(QrfExport, VideoRefusalsAndFailuresLeaveNothing) {
  const std::string damaged = scratch_ / "damaged.QRF";
  fs::copy_file(qrf_, damaged);
  fs::resize_file(damaged, fs::file_size(damaged) - 5);
  const std::string video = scratch_ / "out.mkv";
  struct Case {
    const char* what;
    bool existing;
    std::string file;
    bool interrupted;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {"existing video", true, qrf_, false, kExitSomeFailed,
       "out.mkv exists; choose another name or remove it"},
      {"damaged file", false, damaged, false, kExitSomeFailed,
       "the records do not fill the file in whole records of R bytes"},
      {"Ctrl-C", false, qrf_, true, kExitInterrupted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case with an existing video leaves its file behind, and the next case must start without
    // one.
    fs::remove(video);
    if (c.existing) testing::WriteText(video, "mine");
    EXPECT_EQ(Run({"--export-video", video, c.file}, c.interrupted), c.status);
    EXPECT_NE(err_.find(c.error), std::string::npos) << err_;
    // Already in the order Names gives, and out.mkv sorts after both, so appending it keeps the
    // lists comparable.
    std::vector<std::string> expected = {"damaged.QRF", "numbered.QRF"};
    if (c.existing) expected.push_back("out.mkv");
    EXPECT_EQ(Names(scratch_.path()), expected);
    if (c.existing) {
      // The name alone would not show an overwritten or truncated file; the old content does.
      EXPECT_EQ(testing::ReadAll(video), "mine");
    }
  }
}

TEST_F(QrfExport, VideoErrorsNameTheVideoAsGiven) {
  struct Case {
    std::string video;
    int status;
    std::string error;
  };
  const std::string notMatroska = scratch_ / "out.mp4";
  const std::string unreachable = scratch_ / "missing/out.mkv";
  // A wrong ending is a usage error and the message names no QRF file. An unreachable folder is a
  // failure of that file, so its path comes first. Whole messages are compared, so any change of
  // wording has to be made here too.
  const Case cases[] = {
      {notMatroska, kExitUsage,
       "qrfconv: --export-video: '" + notMatroska +
           "' is not valid; expected a video file name ending in .mkv\n"},
      {unreachable, kExitSomeFailed,
       "qrfconv: " + qrf_ + ": cannot write " + unreachable + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.video);
    EXPECT_EQ(Run({"--export-video", c.video, qrf_}), c.status);
    EXPECT_EQ(err_, c.error);
    // Names lists folders as well, so this also shows that the missing folder is not created,
    // unlike the folders of a picture export.
    EXPECT_EQ(Names(scratch_.path()), std::vector<std::string>{"numbered.QRF"});
  }
}

// Numbers have at least six digits, and as many as the count when that is longer. With 1000000
// pictures the first becomes 0000001, so sorting by name still gives playing order; six digits
// would put 1000000 before 999999.
TEST(QrfExportNames, SortInPlayingOrder) {
  struct Case {
    std::int64_t number, count;
    const char* name;
  };
  const Case cases[] = {
      {1, 30, "000001.png"},
      {30, 30, "000030.png"},
      {999999, 999999, "999999.png"},
      {1, 1000000, "0000001.png"},
      {1000000, 1000000, "1000000.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExportPictureName(c.number, c.count), c.name);
}

TEST(QrfExportCommandLine, TakesOneFolderAndOneFile) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> error;
  };
  // No error means the arguments are accepted. A file name of just .mkv is refused although it has
  // the right ending, and an option standing last has no value to take.
  const Case cases[] = {
      {{"--export", "out", "a.QRF"}, std::nullopt},
      {{"--export=out", "a.QRF"}, std::nullopt},
      {{"--export", "out"}, "--export takes one QRF file"},
      {{"--export", "out", "a.QRF", "b.QRF"}, "--export takes one QRF file"},
      {{"--export", "out", "--inspect", "a.QRF"}, "--inspect and --export do not go together"},
      {{"a.QRF", "--export"}, "--export needs a value"},
      {{"--export-video", "out.mkv", "a.QRF", "b.QRF"}, "--export-video takes one QRF file"},
      {{"--export-video", "out.mp4", "a.QRF"},
       "--export-video: 'out.mp4' is not valid; expected a video file name ending in .mkv"},
      {{"--export-video", ".mkv", "a.QRF"},
       "--export-video: '.mkv' is not valid; expected a video file name ending in .mkv"},
      {{"--export-video", "v.mkv", "--inspect", "a.QRF"},
       "--inspect and --export-video do not go together"},
      {{"--export", "out", "--export-video", "v.mkv", "a.QRF"},
       "--export and --export-video do not go together"},
  };
  for (const Case& c : cases) {
    CommandLine line;
    EXPECT_EQ(ParseCommandLine(c.args, &line), c.error) << c.args.front();
    // Every accepted case names the folder out and the file a.QRF, so one set of expectations
    // serves them all. An accepted case with other values would need its own.
    if (!c.error) {
      EXPECT_EQ(line.action, Action::Export);
      EXPECT_EQ(line.exportFolder, "out");
      EXPECT_EQ(line.files, std::vector<std::string>{"a.QRF"});
    }
  }
}

}  // namespace
}  // namespace qrfconv
