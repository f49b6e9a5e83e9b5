#include "container/container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace qrf {
namespace {

// F = b x N as near the chosen rate P as records of at most 640 rows
// allow, never above it and at most one below it, with as many pictures a
// record as that leaves.
TEST(RecordGrouping, KeepsTheChosenRateWithinOnePictureASecond) {
  struct Case {
    int frameRate, height;
    bool optimizer;
    int b, n, r, f;
  } cases[] = {
      {15, 240, false, 7, 2, 3657, 14},   // 320 x 240 at 15: was 8
      {25, 240, false, 12, 2, 2133, 24},  // was 13
      {20, 176, false, 10, 2, 2560, 20},  // 220 x 176 at 20: was 14
      {15, 132, false, 5, 3, 5120, 15},   // 176 x 132 at 15: was 12
      {15, 120, false, 3, 5, 8533, 15},   // exact where a divisor fits
      {15, 64, false, 2, 7, 12800, 14},   // 7 a record rather than 5
      {14, 64, false, 2, 7, 12800, 14},
      {10, 64, false, 1, 10, 25600, 10},
      {30, 240, false, 15, 2, 1706, 30},
      {15, 64, true, 1, 15, 25600, 15},
      {1, 640, false, 1, 1, 25600, 1},
      {12, 700, false, 12, 1, 2133, 12},   // taller than a strip: one picture per record
      {0, 64, false, 1, 1, 25600, 1},      // below 1 counts as 1
      {300, 2, true, 1, 255, 25600, 255},  // the header's 8 bits
  };
  for (const Case& c : cases) {
    const RecordGrouping g = ComputeRecordGrouping(c.frameRate, 25600, c.optimizer, c.height);
    EXPECT_EQ(g.recordsPerSecond, c.b) << c.frameRate << "/" << c.height;
    EXPECT_EQ(g.picturesPerRecord, c.n) << c.frameRate << "/" << c.height;
    EXPECT_EQ(g.recordSize, c.r) << c.frameRate << "/" << c.height;
    EXPECT_EQ(g.headerFrameRate, c.f) << c.frameRate << "/" << c.height;
  }
}

// Every rate and height the options offer: the strip fits, the rate is the
// chosen one or one below it.
TEST(RecordGrouping, EveryChoiceKeepsTheStripAndTheRate) {
  for (int rate = 1; rate <= 255; ++rate) {
    for (int height = 1; height <= 640; ++height) {
      const RecordGrouping g = ComputeRecordGrouping(rate, 25600, false, height);
      ASSERT_LE(g.picturesPerRecord * height, std::max(640, height)) << rate << "/" << height;
      ASSERT_LE(g.headerFrameRate, rate) << rate << "/" << height;
      ASSERT_GE(g.headerFrameRate, rate - 1) << rate << "/" << height;
    }
  }
}

TEST(RecordGrouping, PadsHeightsToSixteenRows) {
  EXPECT_EQ(PaddedHeight(64), 64);
  EXPECT_EQ(PaddedHeight(72), 80);
  EXPECT_EQ(PaddedHeight(54), 64);
}

TEST(VideoHeader, HoldsEveryFieldAndFixedByte) {
  const auto header = MakeVideoHeader({.width = 96,
                                       .height = 64,
                                       .recordSize = 12800,
                                       .framesPerSecond = 14,
                                       .pictureCount = 0x012345,
                                       .picturesPerRecord = 7});
  ASSERT_TRUE(header);
  const std::vector<std::uint8_t> expected = {
      'Q',  'R',  'F',  '0', '0', '2', '0', '0', '0',  // magic
      96,   0,    0,                                   // W, 0
      64,   0,    0,                                   // H, 0
      0x10, 0,    0,    1,   0,   0,                   // fixed
      0x00, 0x32, 0x00,                                // R = 12800
      14,   0,    0,                                   // F, 0, 0
      0x45, 0x23, 0x01,                                // C
      1,    0,    0,    0,   0,   0,                   // fixed
      7,    0,    0,                                   // N
      1,    1,    1,    1,   1,   1,   1,   1,   1,   1, 1, 1};
  EXPECT_EQ(std::vector<std::uint8_t>(header->begin(), header->end()), expected);

  const auto wide = MakeVideoHeader({.width = 320,
                                     .height = 240,
                                     .recordSize = 1,
                                     .framesPerSecond = 1,
                                     .pictureCount = 0,
                                     .picturesPerRecord = 1});
  ASSERT_TRUE(wide);
  EXPECT_EQ((*wide)[9], 0x40);
  EXPECT_EQ((*wide)[10], 0x01);
  EXPECT_EQ((*wide)[11], 0);
  EXPECT_EQ((*wide)[14], 0);
}

TEST(VideoHeader, RefusesValuesThatWouldWrap) {
  const VideoHeaderFields good{.width = 96,
                               .height = 64,
                               .recordSize = 12800,
                               .framesPerSecond = 14,
                               .pictureCount = 7,
                               .picturesPerRecord = 7};
  struct Case {
    const char* what;
    VideoHeaderFields fields;
  } cases[] = {
      {"count", {96, 64, 12800, 14, std::int64_t{kMax24} + 1, 7}},
      {"record", {96, 64, static_cast<int>(kMax24) + 1, 14, 7, 7}},
      {"width", {65536, 64, 12800, 14, 7, 7}},
      {"rate", {96, 64, 12800, 256, 7, 7}},
      {"pictures", {96, 64, 12800, 14, 7, 256}},
  };
  EXPECT_TRUE(MakeVideoHeader(good));
  for (const Case& c : cases) EXPECT_FALSE(MakeVideoHeader(c.fields)) << c.what;
}

TEST(AudioHeader, CopiesTheSourceFormatAndTheSizes) {
  const auto header = MakeAudioHeader({2, 44100, 176400, 4, 16}, 1000);
  ASSERT_TRUE(header);
  const std::vector<std::uint8_t> expected = {
      'R',  'I',  'F',  'F', 0x0E, 0x04, 0,   0,                 // 1000 + 38
      'W',  'A',  'V',  'E', 'f',  'm',  't', ' ', 18, 0, 0, 0,  // format length
      1,    0,                                                   // PCM
      2,    0,                                                   // channels
      0x44, 0xAC, 0,    0,                                       // 44100
      0x10, 0xB1, 0x02, 0,                                       // 176400
      4,    0,    16,   0,                                       // block, bits
      0,    0,                                                   // extra
      'd',  'a',  't',  'a', 0xE8, 0x03, 0,   0};
  EXPECT_EQ(std::vector<std::uint8_t>(header->begin(), header->end()), expected);
  EXPECT_TRUE(MakeAudioHeader({}, 0xFFFFFFFFLL - 38));
  EXPECT_FALSE(MakeAudioHeader({}, 0xFFFFFFFFLL - 37));
  EXPECT_FALSE(MakeAudioHeader({}, -1));
}

TEST(Record, IsExactlyTheRecordSizeWithTheLengthFirst) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const std::vector<std::uint8_t> jpeg(10, 0xAB);
  const std::vector<std::uint8_t> raw(5000, 0x11);
  ASSERT_TRUE(WriteRecord(file, jpeg.data(), jpeg.size(), 9000, raw.data(), raw.size()));
  // A JPEG larger than the budget is cut at R - 3.
  ASSERT_TRUE(WriteRecord(file, raw.data(), raw.size(), 100, jpeg.data(), jpeg.size()));
  ASSERT_EQ(std::ftell(file), 9100);
  std::rewind(file);
  std::vector<std::uint8_t> bytes(9100);
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  EXPECT_EQ(bytes[0], 10);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 0xAB);
  EXPECT_EQ(bytes[13], 0x11);  // filler from the raw pixels
  EXPECT_EQ(bytes[9000], 97);
  EXPECT_EQ(bytes[9003], 0x11);
}

// The bytes a player reads, spelled out: a header, then one record whose
// filler repeats the strip's leading raw bytes.
TEST(Container, WritesTheGoldenHeaderAndRecord) {
  const auto header = MakeVideoHeader({.width = 320,
                                       .height = 240,
                                       .recordSize = 40,
                                       .framesPerSecond = 13,
                                       .pictureCount = 0x010203,
                                       .picturesPerRecord = 1});
  ASSERT_TRUE(header);
  const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0xFF, 0xD9};
  std::vector<std::uint8_t> strip(24);  // 4 x 2 pixels of B,G,R
  for (std::size_t i = 0; i < strip.size(); ++i) strip[i] = static_cast<std::uint8_t>(i + 1);

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(header->data(), 1, header->size(), file), header->size());
  ASSERT_TRUE(WriteRecord(file, jpeg.data(), jpeg.size(), 40, strip.data(), strip.size()));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::ftell(file)));
  std::rewind(file);
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);

  const std::vector<std::uint8_t> golden = {
      // Video header, 51 bytes.
      'Q', 'R', 'F', '0', '0', '2', '0', '0', '0',  // magic
      0x40, 0x01, 0,                                // W = 320, 0
      0xF0, 0x00, 0,                                // H = 240, 0
      0x10, 0, 0, 1, 0, 0,                          // fixed
      40, 0, 0,                                     // R = 40
      13, 0, 0,                                     // F = 13, 0, 0
      0x03, 0x02, 0x01,                             // C = 0x010203
      1, 0, 0, 0, 0, 0,                             // fixed
      1, 0, 0,                                      // N = 1, 0, 0
      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,           // fixed
      // Record, 40 bytes.
      6, 0, 0,                                                               // L = 6
      0xFF, 0xD8, 0xFF, 0xDB, 0xFF, 0xD9,                                    // the JPEG
      1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,                                 // filler: the strip,
      13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 1, 2, 3, 4, 5, 6, 7};  // then its start again
  EXPECT_EQ(bytes, golden);
}

}  // namespace
}  // namespace qrf
