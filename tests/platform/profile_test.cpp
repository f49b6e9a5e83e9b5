/*
 * Checks reading and writing of single values in an ini file, with section and key names that
 * ignore case. Tests write a whole file as raw text, go through ReadProfileString, ReadProfileInt
 * or WriteProfileString, and compare the result or the file's bytes. Reads fall back to a default,
 * while a write has to leave the other lines as they were.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Fixture with a fresh folder and the path of a file in it that does not exist until a test writes
// it.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/profile-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    file_ = folder_ + "/config.ini";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Binary mode here and in Read keeps line endings as they are, so the comparisons hold byte for
  // byte.
  void Write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  std::string Read() const {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string folder_;
  std::string file_;
};

// Covers a comment line, blanks around the equals sign, and numbers with a sign, with trailing
// letters or without digits.
const char* const kSample =
    "; options of the converter\n"
    "[Transcoding Option]\n"
    "Default Resolution = 96X64\n"
    "Frame Rate=15\n"
    "Negative=-12abc\n"
    "NoDigits=abc\n"
    "Plus=+7\n"
    "\n"
    "[Saved Directory]\n"
    "Path=/home/user/out\n";

// The length counts a terminating zero as a C buffer would: 3 leaves room for "96", and 0 gives an
// empty string. The cut applies to the default as well, so "fallback" with length 4 becomes "fal".
TEST_F(ProfileTest, ReadsStringsAsTheTableSays) {
  Write(kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    std::size_t length;
    const char* expected;
  } cases[] = {
      {"Transcoding Option", "Default Resolution", "x", 64, "96X64"},
      {"transcoding option", "DEFAULT RESOLUTION", "x", 64, "96X64"},  // names ignore case
      {"Transcoding Option", "Missing", "fallback", 64, "fallback"},
      {"No Such Section", "Frame Rate", "d", 64, "d"},
      {"Transcoding Option", "Default Resolution", "x", 3, "96"},  // cut to length - 1
      {"Transcoding Option", "Missing", "fallback", 4, "fal"},     // the default too
      {"Transcoding Option", "Default Resolution", "x", 0, ""},
      {"Saved Directory", "Path", "", 512, "/home/user/out"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ReadProfileString(file_, c.section, c.key, c.fallback, c.length),
              c.expected)
        << c.section << "/" << c.key << " length " << c.length;
  }
}

// The default stands in for a missing key only. A key whose value has no digits reads as 0, not as
// the 99 passed along, and "-12abc" reads as -12.
TEST_F(ProfileTest, ReadsIntegersAsTheTableSays) {
  Write(kSample);
  struct Case {
    const char* key;
    int fallback;
    int expected;
  } cases[] = {
      {"Frame Rate", 0, 15}, {"Negative", 0, -12}, {"NoDigits", 99, 0},
      {"Plus", 0, 7},        {"Missing", 42, 42},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ReadProfileInt(file_, "Transcoding Option", c.key, c.fallback), c.expected)
        << c.key;
  }
}

TEST_F(ProfileTest, MissingFileReadsAsDefaults) {
  EXPECT_EQ(platform::ReadProfileString(file_, "S", "K", "def", 16), "def");
  EXPECT_EQ(platform::ReadProfileInt(file_, "S", "K", 5), 5);
}

// The three writes cover a replaced value, a new key and a new section. The replaced line keeps
// the file's spelling "Path" although "path" was asked for. The new key goes before the blank line
// that ends its section, and the new section is appended after a blank line. Untouched lines keep
// even the blanks around their equals sign.
TEST_F(ProfileTest, WriteReplacesInPlaceAndKeepsEveryOtherLine) {
  Write(kSample);
  ASSERT_TRUE(platform::WriteProfileString(file_, "saved directory", "path", "/tmp/new"));
  ASSERT_TRUE(platform::WriteProfileString(file_, "Transcoding Option", "Added", "1"));
  ASSERT_TRUE(platform::WriteProfileString(file_, "Skin Define", "Skin", "Blue"));
  EXPECT_EQ(Read(),
            "; options of the converter\n"
            "[Transcoding Option]\n"
            "Default Resolution = 96X64\n"
            "Frame Rate=15\n"
            "Negative=-12abc\n"
            "NoDigits=abc\n"
            "Plus=+7\n"
            "Added=1\n"
            "\n"
            "[Saved Directory]\n"
            "Path=/tmp/new\n"
            "\n"
            "[Skin Define]\n"
            "Skin=Blue\n");
}

TEST_F(ProfileTest, WriteCreatesTheFile) {
  ASSERT_TRUE(platform::WriteProfileString(file_, "Saved Directory", "Path", "/out"));
  EXPECT_EQ(platform::ReadProfileString(file_, "Saved Directory", "Path", "", 512), "/out");
}

// A write creates a missing file but not a missing folder, and reports the failure through its
// result.
TEST_F(ProfileTest, WriteIntoAMissingFolderFailsAndCreatesNothing) {
  const std::string file = folder_ + "/missing/config.ini";
  EXPECT_FALSE(platform::WriteProfileString(file, "S", "K", "v"));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/missing"));
}

// The rewritten line takes over the CR LF ending, so the file does not end up with mixed endings.
TEST_F(ProfileTest, KeepsCrLfLineEndings) {
  Write("[S]\r\nA=1\r\n");
  ASSERT_TRUE(platform::WriteProfileString(file_, "S", "A", "2"));
  EXPECT_EQ(Read(), "[S]\r\nA=2\r\n");
  EXPECT_EQ(platform::ReadProfileInt(file_, "S", "A", 0), 2);
}

}  // namespace
