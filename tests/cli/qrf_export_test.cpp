// qrfconv --export: the numbered clip's pictures as PNG files in playing
// order and its sound as 16-bit PCM, and exports that are refused or fail
// leaving nothing behind.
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
#include "support/scratch_folder.h"

namespace qrfconv {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<qrf::RgbImage> ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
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
  void SetUp() override { ASSERT_TRUE(testing::WriteNumberedQrf({}, qrf_)); }

  // qrfconv in-process; its output lines in out_ and err_.
  int Run(const std::vector<std::string>& args, bool interrupted = false) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const std::atomic<bool> interrupt{interrupted};
    const int status = RunQrfconv(args, {out, err, false}, interrupt);
    out_ = Contents(out);
    err_ = Contents(err);
    return status;
  }

  static std::string Contents(std::FILE* file) {
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text;
  }

  ScratchFolder scratch_;
  const std::string qrf_ = scratch_ / "numbered.QRF";
  std::string out_;
  std::string err_;
};

TEST_F(QrfExport, WritesEveryPlayedPictureAndTheSound) {
  const qrf::QrfReader reader(qrf_);
  const qrf::QrfLayout& layout = reader.layout();
  const fs::path folder = scratch_.path() / "made" / "export";
  ASSERT_EQ(Run({"--export", folder.string(), qrf_}), kExitConverted) << err_;
  EXPECT_EQ(out_, folder.string() + "  " + std::to_string(layout.pictureCount) +
                      " pictures, sound.wav\n");

  const std::vector<std::string> names = Names(folder);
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
    const int number = testing::PictureNumber(*picture);
    EXPECT_NEAR(number, testing::ClipNumberAt(2 + i / 10.0), 1);
    EXPECT_GT(number, previous);
    previous = number;
  }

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
  fs::resize_file(damaged, fs::file_size(damaged) - 5);
  struct Case {
    const char* what;
    std::vector<std::string> before;  // files in the folder; none: no folder
    std::string file;
    bool interrupted;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {"earlier sound", {"sound.wav"}, qrf_, false, kExitSomeFailed,
       "already holds an export (sound.wav)"},
      {"earlier picture", {"notes.txt", "000123.png"}, qrf_, false, kExitSomeFailed,
       "already holds an export (000123.png)"},
      {"damaged file", {}, damaged, false, kExitSomeFailed,
       "the records do not fill the file in whole records of R bytes"},
      {"damaged file, folder kept", {"notes.txt"}, damaged, false, kExitSomeFailed,
       "the records do not fill"},
      {"missing file", {}, scratch_ / "missing.QRF", false, kExitSomeFailed, "not found"},
      {"Ctrl-C", {}, qrf_, true, kExitInterrupted, ""},
      {"Ctrl-C, folder kept", {"notes.txt"}, qrf_, true, kExitInterrupted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path parent = scratch_.path() / "parent";
    const fs::path folder = parent / "export";
    fs::remove_all(parent);
    for (const std::string& name : c.before) {
      fs::create_directories(folder);
      testing::WriteText((folder / name).string(), name);
    }
    EXPECT_EQ(Run({"--export", folder.string(), c.file}, c.interrupted), c.status);
    EXPECT_EQ(out_, "");
    EXPECT_NE(err_.find(c.error), std::string::npos) << err_;
    if (c.before.empty()) {
      EXPECT_FALSE(fs::exists(parent));
    } else {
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
  EXPECT_EQ(names[names.size() - 2], "notes.txt");
  EXPECT_EQ(names.front(), "000001.png");
}

TEST(QrfExportNames, SortInPlayingOrder) {
  struct Case {
    std::int64_t number, count;
    const char* name;
  };
  const Case cases[] = {
      {1, 30, "000001.png"},          {30, 30, "000030.png"},
      {999999, 999999, "999999.png"}, {1, 1000000, "0000001.png"},
      {1000000, 1000000, "1000000.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExportPictureName(c.number, c.count), c.name);
}

TEST(QrfExportCommandLine, TakesOneFolderAndOneFile) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {{"--export", "out", "a.QRF"}, std::nullopt},
      {{"--export=out", "a.QRF"}, std::nullopt},
      {{"--export", "out"}, "--export DIR takes one QRF file"},
      {{"--export", "out", "a.QRF", "b.QRF"}, "--export DIR takes one QRF file"},
      {{"--export", "out", "--inspect", "a.QRF"}, "--inspect and --export do not go together"},
      {{"a.QRF", "--export"}, "--export needs a value"},
  };
  for (const Case& c : cases) {
    CommandLine line;
    EXPECT_EQ(ParseCommandLine(c.args, &line), c.error) << c.args.front();
    if (!c.error) {
      EXPECT_EQ(line.action, Action::Export);
      EXPECT_EQ(line.exportFolder, "out");
      EXPECT_EQ(line.files, std::vector<std::string>{"a.QRF"});
    }
  }
}

}  // namespace
}  // namespace qrfconv
