// The outcome texts qrfconv shares with the program's file list.
#include "options/status_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "qrf/qrf.h"

namespace options {
namespace {

// A code with words of its own never falls back to its number, and no two
// read alike: a code mapped to another's words shows here.
TEST(StatusText, EachReportedCodeHasWordsOfItsOwn) {
  std::set<std::string> texts;
  for (const std::int32_t code :
       {QRF_E_CANNOT_RENDER, QRF_E_NO_AUDIO, QRF_E_NO_VIDEO, QRF_E_FILE_NOT_FOUND,
        QRF_E_ACCESS_DENIED, QRF_E_IS_FOLDER, QRF_E_NOT_MEDIA, QRF_E_DAMAGED, QRF_E_NO_SOUND}) {
    const std::string text = OpenErrorText(code);
    EXPECT_EQ(text.find("0x"), std::string::npos) << code;
    EXPECT_TRUE(texts.insert(text).second) << text;
  }
  const std::pair<std::int32_t, std::int32_t> failures[] = {
      {FAIL_RESULT, QRF_E_OUTPUT_FULL}, {FAIL_RESULT, QRF_E_TEMP_FULL},
      {FAIL_RESULT, QRF_E_NO_PICTURES}, {FAIL_RESULT, QRF_E_NO_SOUND},
      {FAIL_RESULT, QRF_E_NO_AUDIO},    {FAIL_RATE_TOO_LOW, 0},
  };
  for (const auto& [kind, code] : failures) {
    const std::string text = FailureText(kind, code);
    EXPECT_EQ(text.find("0x"), std::string::npos) << code;
    EXPECT_TRUE(texts.insert(text).second) << text;
  }
}

// Anything else shows its number as a user would quote it.
TEST(StatusText, OtherCodesShowTheirNumber) {
  EXPECT_EQ(OpenErrorText(QRF_E_FAIL), "Unknown error = 0x80004005");
  EXPECT_EQ(OpenErrorText(static_cast<std::int32_t>(0x8007000E)), "Unknown error = 0x8007000e");
  EXPECT_EQ(FailureText(FAIL_RESULT, QRF_E_FAIL), "Failed result = 0x80004005");
  EXPECT_EQ(FailureText(7, 0x2a), "Unknown error = 0x7, 0x2a");
}

// Each host names its own way to convert a file without sound; every other
// text is the same.
TEST(StatusText, EachHostNamesItsOwnSwitch) {
  EXPECT_NE(OpenErrorText(QRF_E_NO_SOUND).find("Tools > Silent sound"), std::string::npos);
  EXPECT_NE(OpenErrorText(QRF_E_NO_SOUND, Host::Qrfconv).find("--silent-sound"), std::string::npos);
  for (const std::int32_t code : {QRF_E_NO_AUDIO, QRF_E_NOT_MEDIA, QRF_E_CANNOT_RENDER}) {
    EXPECT_EQ(OpenErrorText(code, Host::Qrfconv), OpenErrorText(code)) << code;
  }
}

TEST(StatusText, FinishSaysHowLongWasSmoothed) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "Finish"},
      {1500, "Finish (1.5 s of noise smoothed to fit)"},
      {1, "Finish (0.1 s of noise smoothed to fit)"},  // never reads as none
      {142857, "Finish (142.9 s of noise smoothed to fit)"},
  };
  for (const auto& [milliseconds, text] : cases) EXPECT_EQ(FinishText(milliseconds), text);
}

}  // namespace
}  // namespace options
