// The QRF reader over files the converter wrote: the numbered clip read back
// picture by picture in playing order and out of it, its sound's length, the
// second's record, and damaged copies through the reader's errors.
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

// Counts from the current position to the end, so after a seek it gives what remains. Read counts
// frames, not samples, so the buffer holds 1000 times the channel count. A return of 0 ends the
// loop.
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
  // The second case asks for 15 pictures a second but gets 7 in each of two records, so it plays
  // at 14. Each clip covers three seconds, which the sound and picture counts below depend on.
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
    qrf::QrfReader reader(path);
    ASSERT_TRUE(reader.Sound()) << reader.Fault();
    const qrf::QrfLayout& layout = reader.layout();
    EXPECT_EQ(layout.picturesPerRecord, c.perRecord);
    EXPECT_EQ(layout.framesPerSecond, c.perRecord * c.recordsPerSecond);
    EXPECT_EQ(layout.RecordsPerSecond(), c.recordsPerSecond);

    // Pictures are sampled every 1/F second from the start of the range, F
    // being the rate they are played at, and every one stored is played.
    ASSERT_EQ(layout.pictureCount, layout.recordCount * c.perRecord);
    const std::vector<int> numbers = testing::PlayedNumbers(reader);
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(layout.pictureCount));
    // Three seconds of pictures, less at most one record: 3 x 7 x 2 - 7 = 35 for the case of two
    // records a second.
    ASSERT_GE(layout.pictureCount, 3 * c.perRecord * c.recordsPerSecond - c.perRecord);
    for (int i = 0; i < layout.pictureCount; ++i) {
      // Time advances by the rate stored in the file, not the one asked for. At 14 a second from 1
      // s, picture 28 belongs to 3 s; dividing by 15 would give about 2.87 s and drift further
      // with every picture.
      const double seconds = c.clip.startSeconds + static_cast<double>(i) / layout.framesPerSecond;
      EXPECT_NEAR(numbers[i], testing::ClipNumberAt(seconds), 1) << "picture " << i;
      if (i > 0) {
        EXPECT_GT(numbers[i], numbers[i - 1]) << "picture " << i;
      }
    }

    // Second k starts at record k x b.
    EXPECT_EQ(reader.RecordOfSecond(0), 0);
    EXPECT_EQ(reader.RecordOfSecond(1), c.recordsPerSecond);
    // With at least one record a second, the second numbered recordCount starts at or after record
    // recordCount, one past the last, whatever the case.
    EXPECT_EQ(reader.RecordOfSecond(layout.recordCount), std::nullopt);
    EXPECT_EQ(reader.RecordOfSecond(-1), std::nullopt);

    // Three seconds of sound, all of it readable, and again after a seek.
    std::string error;
    const std::unique_ptr<qrf::QrfSound> sound = reader.OpenSound(&error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->sampleRate(), 22050);
    EXPECT_EQ(sound->channels(), 2);
    EXPECT_EQ(sound->frames(), layout.audioFrames);
    // The length may differ from three seconds by one record's time: half a second where there are
    // two records a second.
    EXPECT_NEAR(static_cast<double>(sound->frames()) / 22050, 3.0, 1.0 / c.recordsPerSecond);
    EXPECT_EQ(SoundFramesRead(*sound), sound->frames());
    // The sound has just been read to its end, so this seek also shows that reading can resume.
    // The remainder is found by subtraction because an odd count does not halve evenly: of 5
    // frames, 2 are skipped and 3 read.
    ASSERT_TRUE(sound->Seek(sound->frames() / 2));
    EXPECT_EQ(SoundFramesRead(*sound), sound->frames() - sound->frames() / 2);
    EXPECT_FALSE(sound->Seek(sound->frames() + 1));
  }
}

// Out of order, each picture is still the one of its number, whichever
// record was read last: back within a record, into the one before, the
// last, the first again.
TEST(QrfReader, GivesAnyPictureInAnyOrder) {
  ScratchFolder scratch;
  const std::string path = scratch / "numbered.QRF";
  ASSERT_TRUE(testing::WriteNumberedQrf({15, false, 1, 4}, path));
  qrf::QrfReader reader(path);
  ASSERT_TRUE(reader.Sound()) << reader.Fault();
  // Reading everything in order first gives the numbers to compare with and leaves the reader at
  // the end, so the first request below already goes backwards. The same reader serves all
  // requests, since what it keeps between them is under test.
  const std::vector<int> inOrder = testing::PlayedNumbers(reader);
  const std::int64_t n = reader.layout().picturesPerRecord;
  const std::int64_t last = reader.layout().pictureCount - 1;
  // Guarantees that 2n lies in a record of its own before the last picture. With 7 pictures a
  // record, the requests are 9, 8, 6, 14, the last, 0 and the last again.
  ASSERT_GE(last, 3 * n);
  for (const std::int64_t number : {n + 2, n + 1, n - 1, 2 * n, last, std::int64_t{0}, last}) {
    EXPECT_EQ(testing::PlayedNumber(reader, number), inOrder[static_cast<std::size_t>(number)])
        << "picture " << number;
  }
}

TEST(QrfReader, PicturesOutsideTheFileDoNotExist) {
  ScratchFolder scratch;
  const std::string path = scratch / "numbered.QRF";
  ASSERT_TRUE(testing::WriteNumberedQrf({}, path));
  qrf::QrfReader reader(path);
  const std::int64_t count = reader.layout().pictureCount;
  ASSERT_GT(count, 0);
  // Numbers start at 0, so count itself is the first one past the end.
  for (const std::int64_t number : {std::int64_t{-1}, count, count + 100}) {
    std::string problem;
    EXPECT_EQ(reader.Picture(number, &problem), nullptr);
    EXPECT_EQ(problem, "picture " + std::to_string(number) + " does not exist");
  }
  std::string problem;
  // The same reader must still give the last picture after refusing the others.
  EXPECT_TRUE(reader.Picture(count - 1, &problem)) << problem;
}

// Damage done to a copy of a good file.
void Overwrite(const std::string& path, std::int64_t offset, std::vector<std::uint8_t> bytes) {
  // Opening for both reading and writing keeps the existing content; writing alone would truncate
  // the file. The bytes replace those at the offset, so the file keeps its size as long as they
  // fit inside it.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(offset);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A record that cannot be read costs its own pictures only, each time they
// are asked for: nothing of the record read before it stands in for them.
TEST(QrfReader, ADamagedRecordFailsOnlyItsPictures) {
  ScratchFolder scratch;
  const std::string path = scratch / "numbered.QRF";
  ASSERT_TRUE(testing::WriteNumberedQrf({15, false, 1, 4}, path));
  // Copied out, because the reader it comes from is gone at the end of this statement.
  const qrf::QrfLayout layout = qrf::QrfReader(path).layout();
  ASSERT_GE(layout.recordCount, 3);
  // The right numbers are taken before the damage is done, by a reader of their own that is gone
  // by then. The reader under test starts afresh on the damaged file.
  const std::vector<int> inOrder = [&] {
    qrf::QrfReader whole(path);
    return testing::PlayedNumbers(whole);
  }();
  // Records begin 51 bytes after the audio part, so adding one record size reaches record 1. Its
  // first three bytes are its length field; set to 16777215, the largest value they can hold, it
  // exceeds R - 3 for any R, which has three bytes as well.
  Overwrite(path, layout.audioBytes + 51 + layout.recordSize, {0xFF, 0xFF, 0xFF});

  qrf::QrfReader reader(path);
  const std::int64_t n = layout.picturesPerRecord;
  const std::string fault = "record 1 has a length field beyond R - 3";
  struct Step {
    std::int64_t number;
    bool read;
  };
  // With 7 pictures a record, these are pictures 0, 7, 8, 6, 7, 14 and 13. The damaged record is
  // asked for straight after a good one, twice in a row, and again after good ones on either side,
  // so a picture kept from an earlier read would show.
  const Step steps[] = {{0, true},  {n, false},    {n + 1, false},    {n - 1, true},
                        {n, false}, {2 * n, true}, {2 * n - 1, false}};
  for (const Step& step : steps) {
    std::string problem;
    const qrf::RgbImage* picture = reader.Picture(step.number, &problem);
    EXPECT_EQ(picture != nullptr, step.read) << "picture " << step.number;
    if (picture) {
      EXPECT_EQ(testing::PictureNumber(*picture), inOrder[static_cast<std::size_t>(step.number)]);
    } else {
      EXPECT_EQ(problem, fault) << "picture " << step.number;
    }
  }
}

TEST(QrfReader, DamagedFilesGiveTheirFaultNeverACrash) {
  ScratchFolder scratch;
  const std::string good = scratch / "good.QRF";
  ASSERT_TRUE(testing::WriteNumberedQrf({}, good));
  const qrf::QrfLayout layout = qrf::QrfReader(good).layout();
  const std::int64_t header = layout.audioBytes;
  // The 51 bytes are the video header between the audio part and record 0. All damage offsets
  // below are counted from one of these two positions.
  const std::int64_t records = header + 51;
  const auto size = static_cast<std::int64_t>(fs::file_size(good));

  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
    std::string fault;         // of the file as a whole; empty: it opens sound
    std::string firstPicture;  // what asking for picture 0 says
    bool soundReads;
  };
  // The returned function holds its own copy of the arguments, as it runs only in the loop, long
  // after this call has ended.
  const auto cut = [](std::int64_t bytes) {
    return [=](const std::string& p) { fs::resize_file(p, static_cast<std::uintmax_t>(bytes)); };
  };
  const auto put = [](std::int64_t offset, std::vector<std::uint8_t> bytes) {
    return [=](const std::string& p) { Overwrite(p, offset, bytes); };
  };
  // Until the header gives C and N there is no picture; until it gives
  // K, no record.
  const std::string noPicture = "picture 0 does not exist";
  const std::string noRecord = "record 0 does not exist";
  // Header numbers are little-endian: 0x40, 0x1F makes W 8000 against a JPEG 85 wide. A fault of
  // the whole file does not always cost its content: cut in the last record, it still gives
  // picture 0 and the sound. A cut within the 51 header bytes, however, is reported like one in
  // the audio part, and the sound does not open.
  const Case cases[] = {
      {"empty", cut(0), "not a QRF file", noPicture, false},
      {"no RIFF tag", put(0, {'R', 'I', 'F', 'X'}), "not a QRF file", noPicture, false},
      {"cut in the audio part", cut(header / 2),
       "the audio part's RIFF size runs past the end of the file", noPicture, false},
      {"cut in the video header", cut(header + 30),
       "the audio part's RIFF size runs past the end of the file", noPicture, false},
      {"no format chunk", put(12, {'x', 'x', 'x', 'x'}),
       "the audio part does not read as WAV: ", noPicture, false},
      {"cut in a record", cut(size - 5),
       "the records do not fill the file in whole records of R bytes", "", true},
      {"bad magic", put(header, {'X'}), "the video header does not start with QRF002000", noPicture,
       true},
      {"fixed byte", put(header + 15, {0}), "video header byte 15 is wrong", noRecord, true},
      {"N is 0", put(header + 36, {0}), "N, pictures per record, is 0", noPicture, true},
      {"R is 3", put(header + 21, {3, 0, 0}), "R is too small", noRecord, true},
      {"R larger than the file", put(header + 21, {0xFF, 0xFF, 0xFF}),
       "the records do not fill the file in whole records of R bytes", noRecord, true},
      {"C beyond the records", put(header + 27, {0x00, 0x00, 0xF0}),
       "C counts more pictures than the records hold", "", true},
      {"length field beyond R - 3", put(records, {0xFF, 0xFF, 0xFF}), "",
       "record 0 has a length field beyond R - 3", true},
      {"JPEG start", put(records + 3, {0, 0}), "", "record 0 holds no whole JPEG", true},
      {"W of a wider picture", put(header + 9, {0x40, 0x1F}), "",
       "record 0 holds a 85x640 picture instead of W x N*H16", true},
      {"H of a lower picture", put(header + 12, {16, 0}), "",
       "record 0 holds a 85x640 picture instead of W x N*H16", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string damaged = scratch / "damaged.QRF";
    // A fresh copy each time, so that damage from one case does not carry over into the next.
    fs::copy_file(good, damaged, fs::copy_options::overwrite_existing);
    c.damage(damaged);
    qrf::QrfReader reader(damaged);
    EXPECT_EQ(reader.Sound(), c.fault.empty());
    // Only the start of the message is compared, which leaves room for a detail after it, as in
    // the WAV case ending in a colon. For an empty fault this compares nothing, and the check of
    // Sound() above decides.
    EXPECT_EQ(reader.Fault().substr(0, c.fault.size()), c.fault);
    if (!c.fault.empty()) {
      // A file with a fault as a whole gives no record for a second, even where picture 0 can be
      // read.
      EXPECT_EQ(reader.RecordOfSecond(0), std::nullopt);
    }
    std::string problem;
    // Both sides are truth values: the picture is missing exactly when a message is expected. When
    // it is read, the problem must stay empty.
    EXPECT_EQ(reader.Picture(0, &problem) == nullptr, !c.firstPicture.empty());
    EXPECT_EQ(problem, c.firstPicture);
    std::string error;
    const std::unique_ptr<qrf::QrfSound> sound = reader.OpenSound(&error);
    EXPECT_EQ(sound != nullptr, c.soundReads) << error;
    if (!sound) {
      // Where the sound cannot be opened, the reason given is the fault of the file itself, word
      // for word.
      EXPECT_EQ(error, reader.Fault());
    }
  }
}

TEST(QrfReader, FilesThatCannotBeOpenedSaySo) {
  ScratchFolder scratch;
  qrf::QrfReader missing(scratch / "missing.QRF");
  EXPECT_EQ(missing.kind(), qrf::QrfFileKind::Missing);
  EXPECT_EQ(missing.Fault(), "not found");
  // A folder opens for reading on Linux, and holds no RIFF header.
  qrf::QrfReader folder(scratch.path().string());
  EXPECT_EQ(folder.kind(), qrf::QrfFileKind::NotQrf);
  EXPECT_EQ(folder.Fault(), "not a QRF file");
  std::string problem;
  // Asking for a picture is allowed even when no QRF file was recognised, and gives the same
  // answer as a number out of range.
  EXPECT_EQ(folder.Picture(0, &problem), nullptr);
  EXPECT_EQ(problem, "picture 0 does not exist");
}

}  // namespace
}  // namespace qrfconv
