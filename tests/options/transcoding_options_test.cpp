/*
 * Checks how the converter's options are read from an ini file and turned into numbers. The plain
 * tests cover the helpers for lists, leading numbers, sizes, sample rates and the size estimate.
 * The ConfigFile tests write a small ini file, read it back through ReadTranscodingOptions,
 * ReadProfile or ResolveProfile, and compare the fields. ResolveProfile takes the options already
 * read as well as the path, so the options must be read first from the same file.
 */
#include "options/transcoding_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

namespace {

// Fixture with a fresh folder and the path of a config.ini in it. The file does not exist until
// Write is called, which is what the test of the defaults relies on.
class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/qrf_options_XXXXXX";
    folder_ = mkdtemp(pattern);
    path_ = folder_ + "/config.ini";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // options are read. Opening it truncates the file, so a second Write replaces the first.
  void Write(const char* text) { std::ofstream(path_) << text; }

  std::string folder_;
  std::string path_;
};

struct SplitCase {
  const char* text;
  std::vector<std::string> items;
};

// A comma at the start or in the middle yields an empty item, while one at the end adds nothing:
// ",a" has two items and "a,b," has two as well. Empty text gives an empty list, not a list of one
// empty item.
TEST(SplitItemList, KeepsEmptyPiecesButNotATrailingOne) {
  const SplitCase cases[] = {
      {"", {}},
      {"96X64", {"96X64"}},
      {"a,b,c", {"a", "b", "c"}},
      {"a,,b", {"a", "", "b"}},
      {"a,b,", {"a", "b"}},
      {",a", {"", "a"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(options::SplitItemList(c.text), c.items) << c.text;
}

// Leading blanks and a sign are accepted and reading stops at the first other character. Text
// without a number gives 0, and a number too large for int stops at the largest int.
TEST(LeadingNumber, ReadsTheNumberAtTheStart) {
  const std::pair<const char*, int> cases[] = {
      {"25 KB/Sec", 25}, {"14 Frame/Sec", 14},        {"  -5x", -5}, {"+7", 7}, {"KB", 0},
      {"", 0},           {"99999999999", 2147483647},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(options::LeadingNumber(text), value) << text;
}

TEST(ParseSize, TakesTheHeightAfterAnUpperCaseX) {
  EXPECT_EQ(options::ParseSize("96X64").width, 96);
  EXPECT_EQ(options::ParseSize("96X64").height, 64);
  // A lower-case x does not separate the two numbers, so the height comes out as the leading 96
  // and not as 64.
  EXPECT_EQ(options::ParseSize("96x64").height, 96);
  EXPECT_EQ(options::ParseSize("320X").height, 0);
}

TEST(SampleRates, MapBetweenHertzAndItems) {
  const std::pair<int, int> cases[] = {{8000, 0}, {11025, 1}, {22050, 2}, {44100, 3}};
  for (const auto& [hertz, item] : cases) {
    EXPECT_EQ(options::SampleRateItem(hertz), item);
    EXPECT_EQ(options::SampleRateOfItem(item), hertz);
  }
  // A rate outside the table maps to item 2, and an item outside it maps to 22050, the rate of
  // that same item.
  EXPECT_EQ(options::SampleRateItem(48000), 2);
  EXPECT_EQ(options::SampleRateOfItem(-1), 22050);
}

// The figures fit half a byte per sample and channel plus 1024 bytes per KB of graphic rate, over
// 3600 seconds, rounded down. For 22050 Hz, 2 channels and 25 KB that is (22050 + 25600) * 3600 =
// 171540000 bytes, or 163 megabytes. The last case passes through about 14.9 billion bytes, more
// than 32 bits hold.
TEST(Estimate, CountsInWholeMegabytesWithoutOverflow) {
  EXPECT_EQ(options::EstimateMegabytesPerHour(22050, 2, 25), 163);
  EXPECT_EQ(options::EstimateMegabytesPerHour(44100, 2, 50), 327);
  EXPECT_EQ(options::EstimateMegabytesPerHour(8000, 1, 25), 101);
  EXPECT_EQ(options::EstimateMegabytesPerHour(44100, 2, 4000), 14213);
}

TEST_F(ConfigFile, MissingFileGivesTheDefaults) {
  const options::TranscodingOptions o = options::ReadTranscodingOptions(path_);
  EXPECT_EQ(o.resolutions, std::vector<std::string>{"96X64"});
  EXPECT_TRUE(o.profiles.empty());
  EXPECT_EQ(o.graphicRates, std::vector<std::string>{"25 KB/Sec"});
  EXPECT_EQ(o.frameRates, std::vector<std::string>{"14 Frame/Sec"});
  EXPECT_EQ(o.previewInterval, 0);
  EXPECT_FALSE(o.silentSound);
  EXPECT_FALSE(o.exactDecode);
  EXPECT_FALSE(o.levelLoudness);
  EXPECT_EQ(options::ReadConversionReadyTime(path_), 1000);
}

// The switches are read as integers, so "yes" and an empty value count as 0 and leave the switch
// off, while -1 turns it on. Pointers to members let one loop check the three fields.
TEST_F(ConfigFile, SwitchesAreOnForAnyNumberButZero) {
  const std::pair<std::string_view, bool options::TranscodingOptions::*> switches[] = {
      {options::kSilentSoundKey, &options::TranscodingOptions::silentSound},
      {options::kExactDecodeKey, &options::TranscodingOptions::exactDecode},
      {options::kLevelLoudnessKey, &options::TranscodingOptions::levelLoudness}};
  const std::pair<const char*, bool> cases[] = {{"1", true},  {"2", true}, {"-1", true},
                                                {"0", false}, {"", false}, {"yes", false}};
  for (const auto& [key, field] : switches) {
    for (const auto& [value, on] : cases) {
      Write(("[Transcoding Option]\n" + std::string(key) + "=" + value + "\n").c_str());
      EXPECT_EQ(options::ReadTranscodingOptions(path_).*field, on) << key << "=" << value;
    }
  }
}

// Names are collected from Predefine0 upwards until a number is missing, so Predefine3 is lost
// behind the absent Predefine2. A lookup ignores case but needs the whole name, and gives -1 when
// nothing matches.
TEST_F(ConfigFile, ProfileNamesEndAtTheFirstGap) {
  Write("[Transcoding Option]\nPredefine0=Good\nPredefine1=Fair\nPredefine3=Lost\n");
  const options::TranscodingOptions o = options::ReadTranscodingOptions(path_);
  EXPECT_EQ(o.profiles, (std::vector<std::string>{"Good", "Fair"}));
  const std::pair<std::string_view, int> lookups[] = {
      {"Fair", 1}, {"fair", 1}, {"GOOD", 0}, {"Lost", -1}, {"Fai", -1}, {"Fairer", -1}, {"", -1}};
  for (const auto& [name, index] : lookups) {
    EXPECT_EQ(options::FindProfile(o, name), index) << name;
  }
}

// Sizes 0 to 2 take 5, 3 and 2, and sizes 3 and 4 repeat the 2. A comma at the end changes this:
// after "4," the remaining text is empty and reads as 0, so the 4 is not repeated.
TEST_F(ConfigFile, CompressionListGivesOneRatePerSizeAndRepeatsItsLast) {
  Write("[Transcoding Option]\nPredefine Compression0=5,3,2\nPredefine Compression1=4,\n");
  const int expected[] = {5, 3, 2, 2, 2};
  for (int size = 0; size < 5; ++size) {
    EXPECT_EQ(options::ReadProfile(path_, 0, size).graphicRateItem, expected[size]) << size;
  }
  EXPECT_EQ(options::ReadProfile(path_, 1, 3).graphicRateItem, 0);  // ran out: empty text
  // No size chosen: the first item, and the reading ends.
  EXPECT_EQ(options::ReadProfile(path_, 0, -1).graphicRateItem, 5);
}

TEST_F(ConfigFile, ResolvesAProfileIntoNumbers) {
  Write(
      "[Transcoding Option]\nGraphic Rate=10 KB/Sec,20 KB/Sec\nFrame Rate=12 Frame/Sec,15 "
      "Frame/Sec\n"
      "Predefine0=Good\nPredefine Compression0=0,1\nPredefine Sampling0=44100\n"
      "Predefine FrameRate0=1\nPredefine Channel0=1\n"
      "Predefine1=Odd\nPredefine Compression1=7\nPredefine Sampling1=48000\nPredefine "
      "FrameRate1=9\n");
  const options::TranscodingOptions o = options::ReadTranscodingOptions(path_);
  // Size 1 picks the second compression item, 1, which selects 20 from the graphic rates. Frame
  // rate item 1 likewise selects 15.
  const options::ResolvedProfile good = options::ResolveProfile(o, path_, 0, 1);
  EXPECT_EQ(good.sampleRate, 44100);
  EXPECT_EQ(good.channels, 1);
  EXPECT_EQ(good.frameRate, 15);
  EXPECT_EQ(good.graphicRate, 20);
  // The second profile has no channel key and falls back to 2 channels. Its 48000 Hz is not in the
  // table and becomes 22050, and item 7 lies beyond the two graphic rates and gives 0.
  const options::ResolvedProfile odd = options::ResolveProfile(o, path_, 1, 0);
  EXPECT_EQ(odd.sampleRate, 22050);
  EXPECT_EQ(odd.channels, 2);
  EXPECT_EQ(odd.frameRate, 0);  // item outside the list
  EXPECT_EQ(odd.graphicRate, 0);
}

// Unlike the switches above, a disable key set to 2 stays off. An accuracy of 150 is brought down
// to 100.
TEST_F(ConfigFile, DisableKeysTakeOnlyOne) {
  Write(
      "[Transcoding Option]\nDisable Resolution=1\nDisable Predefine=2\n"
      "Compression Accuracy=150\n");
  const options::TranscodingOptions o = options::ReadTranscodingOptions(path_);
  EXPECT_TRUE(o.disableResolution);
  EXPECT_FALSE(o.disablePredefine);
  EXPECT_EQ(o.compressionAccuracy, 100);
}

}  // namespace
