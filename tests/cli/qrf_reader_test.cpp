// The QRF reader over files the converter wrote: the numbered clip read back
// picture by picture in playing order, its sound's length, the second's
// record, and damaged copies through the reader's errors.
#include "reader/qrf_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/numbered_qrf.h"
#include "support/scratch_folder.h"

namespace qrfconv {
namespace {

namespace fs = std::filesystem;
using testing::NumberedQrf;
using testing::ScratchFolder;

std::int64_t SoundFramesRead(qrf::QrfSound& sound) {
  std::vector<std::int16_t> samples(1000 * static_cast<std::size_t>(sound.channels()));
  std::int64_t total = 0;
  while (const std::int64_t got = sound.Read(samples.data(), 1000)) total += got;
  return total;
}

TEST(QrfReader, ReadsTheNumberedClipBackInPlayingOrder) {
  struct Case {
    const char* what;
    NumberedQrf clip;
    int perRecord, recordsPerSecond;
  };
  const Case cases[] = {
      {"one record a second", {10, false, 2, 5}, 10, 1},
      {"two records a second, F below P", {15, false, 1, 4}, 7, 2},
      {"optimizer", {12, true, 3, 6}, 12, 1},
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = scratch / "numbered.QRF";
    ASSERT_TRUE(testing::WriteNumberedQrf(c.clip, path));
    const qrf::QrfReader reader(path);
    ASSERT_TRUE(reader.Sound()) << reader.Fault();
    const qrf::QrfLayout& layout = reader.layout();
    EXPECT_EQ(layout.picturesPerRecord, c.perRecord);
    EXPECT_EQ(layout.framesPerSecond, c.perRecord * c.recordsPerSecond);

    // Pictures are sampled every 1/F second from the start of the range, F
    // being the rate they are played at, and every one stored is played.
    const std::vector<int> numbers = testing::StoredNumbers(reader);
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(layout.recordCount * c.perRecord));
    ASSERT_EQ(layout.pictureCount, static_cast<int>(numbers.size()));
    ASSERT_GE(layout.pictureCount, 3 * c.perRecord * c.recordsPerSecond - c.perRecord);
    for (int i = 0; i < layout.pictureCount; ++i) {
      const double seconds = c.clip.startSeconds + static_cast<double>(i) / layout.framesPerSecond;
      EXPECT_NEAR(numbers[i], testing::ClipNumberAt(seconds), 1) << "picture " << i;
      if (i > 0) {
        EXPECT_GT(numbers[i], numbers[i - 1]) << "picture " << i;
      }
    }

    // Second k starts at record k x b.
    EXPECT_EQ(reader.RecordOfSecond(0), 0);
    EXPECT_EQ(reader.RecordOfSecond(1), c.recordsPerSecond);
    EXPECT_EQ(reader.RecordOfSecond(layout.recordCount), std::nullopt);
    EXPECT_EQ(reader.RecordOfSecond(-1), std::nullopt);

    // Three seconds of sound, all of it readable, and again after a seek.
    std::string error;
    const std::unique_ptr<qrf::QrfSound> sound = reader.OpenSound(&error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->sampleRate(), 22050);
    EXPECT_EQ(sound->channels(), 2);
    EXPECT_EQ(sound->frames(), layout.audioFrames);
    EXPECT_NEAR(static_cast<double>(sound->frames()) / 22050, 3.0, 1.0 / c.recordsPerSecond);
    EXPECT_EQ(SoundFramesRead(*sound), sound->frames());
    ASSERT_TRUE(sound->Seek(sound->frames() / 2));
    EXPECT_EQ(SoundFramesRead(*sound), sound->frames() - sound->frames() / 2);
    EXPECT_FALSE(sound->Seek(sound->frames() + 1));
  }
}

// Damage done to a copy of a good file.
void Overwrite(const std::string& path, std::int64_t offset, std::vector<std::uint8_t> bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(offset);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(QrfReader, DamagedFilesGiveTheirFaultNeverACrash) {
  ScratchFolder scratch;
  const std::string good = scratch / "good.QRF";
  ASSERT_TRUE(testing::WriteNumberedQrf({}, good));
  const qrf::QrfLayout layout = qrf::QrfReader(good).layout();
  const std::int64_t header = layout.audioBytes;
  const std::int64_t records = header + 51;
  const auto size = static_cast<std::int64_t>(fs::file_size(good));

  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
    std::string fault;        // of the file as a whole; empty: it opens sound
    std::string firstRecord;  // what reading record 0 says
    bool soundReads;
  };
  const auto cut = [](std::int64_t bytes) {
    return [=](const std::string& p) { fs::resize_file(p, static_cast<std::uintmax_t>(bytes)); };
  };
  const auto put = [](std::int64_t offset, std::vector<std::uint8_t> bytes) {
    return [=](const std::string& p) { Overwrite(p, offset, bytes); };
  };
  const Case cases[] = {
      {"empty", cut(0), "not a QRF file", "does not exist", false},
      {"no RIFF tag", put(0, {'R', 'I', 'F', 'X'}), "not a QRF file", "does not exist", false},
      {"cut in the audio part", cut(header / 2),
       "the audio part's RIFF size runs past the end of the file", "does not exist", false},
      {"cut in the video header", cut(header + 30),
       "the audio part's RIFF size runs past the end of the file", "does not exist", false},
      {"no format chunk", put(12, {'x', 'x', 'x', 'x'}),
       "the audio part does not read as WAV: ", "does not exist", false},
      {"cut in a record", cut(size - 5),
       "the records do not fill the file in whole records of R bytes", "", true},
      {"bad magic", put(header, {'X'}), "the video header does not start with QRF002000",
       "does not exist", true},
      {"fixed byte", put(header + 15, {0}), "video header byte 15 is wrong", "does not exist",
       true},
      {"N is 0", put(header + 36, {0}), "N, pictures per record, is 0", "does not exist", true},
      {"R is 3", put(header + 21, {3, 0, 0}), "R is too small", "does not exist", true},
      {"R larger than the file", put(header + 21, {0xFF, 0xFF, 0xFF}),
       "the records do not fill the file in whole records of R bytes", "does not exist", true},
      {"C beyond the records", put(header + 27, {0x00, 0x00, 0xF0}),
       "C counts more pictures than the records hold", "", true},
      {"length field beyond R - 3", put(records, {0xFF, 0xFF, 0xFF}), "",
       "has a length field beyond R - 3", true},
      {"JPEG start", put(records + 3, {0, 0}), "", "holds no whole JPEG", true},
      {"W of a wider picture", put(header + 9, {0x40, 0x1F}), "",
       "holds a 85x640 picture instead of W x N*H16", true},
      {"H of a lower picture", put(header + 12, {16, 0}), "",
       "holds a 85x640 picture instead of W x N*H16", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string damaged = scratch / "damaged.QRF";
    fs::copy_file(good, damaged, fs::copy_options::overwrite_existing);
    c.damage(damaged);
    const qrf::QrfReader reader(damaged);
    EXPECT_EQ(reader.Sound(), c.fault.empty());
    EXPECT_EQ(reader.Fault().substr(0, c.fault.size()), c.fault);
    if (!c.fault.empty()) {
      EXPECT_EQ(reader.RecordOfSecond(0), std::nullopt);
    }
    std::vector<qrf::RgbImage> pictures;
    EXPECT_EQ(reader.ReadPictures(0, &pictures).value_or(""), c.firstRecord);
    std::string error;
    const std::unique_ptr<qrf::QrfSound> sound = reader.OpenSound(&error);
    EXPECT_EQ(sound != nullptr, c.soundReads) << error;
    if (!sound) {
      EXPECT_EQ(error, reader.Fault());
    }
  }
}

TEST(QrfReader, FilesThatCannotBeOpenedSaySo) {
  ScratchFolder scratch;
  const qrf::QrfReader missing(scratch / "missing.QRF");
  EXPECT_EQ(missing.kind(), qrf::QrfFileKind::Missing);
  EXPECT_EQ(missing.Fault(), "not found");
  // A folder opens for reading on Linux, and holds no RIFF header.
  const qrf::QrfReader folder(scratch.path().string());
  EXPECT_EQ(folder.kind(), qrf::QrfFileKind::NotQrf);
  EXPECT_EQ(folder.Fault(), "not a QRF file");
  std::vector<qrf::RgbImage> pictures;
  EXPECT_EQ(folder.ReadPictures(0, &pictures), "does not exist");
}

}  // namespace
}  // namespace qrfconv
