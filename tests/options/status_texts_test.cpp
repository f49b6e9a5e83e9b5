// The outcome texts qrfconv shares with the program's file list.
#include "options/status_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "qrf/qrf.h"

namespace options {
namespace {

TEST(StatusText, OpenErrors) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {QRF_E_CANNOT_RENDER,
       "No codec is available for this video format. Please install the codec and the latest "
       "FFmpeg libraries"},
      {QRF_E_NO_AUDIO, "No audio codec is available for this file. Please install a correct codec"},
      {QRF_E_NO_VIDEO, "No video codec is available for this file. Please install a correct codec"},
      {QRF_E_FILE_NOT_FOUND, "The file cannot be found."},
      {QRF_E_ACCESS_DENIED, "The file cannot be read: permission denied."},
      {QRF_E_IS_FOLDER, "This is a folder, not a video file."},
      {QRF_E_NOT_MEDIA, "This is not a video file."},
      {QRF_E_DAMAGED, "This file is damaged or incomplete."},
      {QRF_E_NO_SOUND,
       "This file has no sound. Turn on Tools > Silent sound to convert it with silence."},
      {QRF_E_FAIL, "Unknown error = 0x80004005"},
      {static_cast<std::int32_t>(0x8007000E), "Unknown error = 0x8007000e"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(OpenErrorText(code), text);
}

// qrfconv names its option where the program names its menu item; every
// other text is the same.
TEST(StatusText, QrfconvNamesItsOwnSwitch) {
  EXPECT_EQ(OpenErrorText(QRF_E_NO_SOUND, Host::Qrfconv),
            "This file has no sound. Use --silent-sound to convert it with silence.");
  for (const std::int32_t code : {QRF_E_NO_AUDIO, QRF_E_NOT_MEDIA, QRF_E_CANNOT_RENDER}) {
    EXPECT_EQ(OpenErrorText(code, Host::Qrfconv), OpenErrorText(code)) << code;
  }
}

TEST(StatusText, JobFailures) {
  EXPECT_EQ(FailureText(FAIL_RESULT, QRF_E_FAIL), "Failed result = 0x80004005");
  EXPECT_EQ(FailureText(FAIL_RESULT, QRF_E_OUTPUT_FULL), "The output folder is full.");
  EXPECT_EQ(FailureText(FAIL_RESULT, QRF_E_TEMP_FULL), "The temporary folder is full.");
  EXPECT_EQ(FailureText(FAIL_RATE_TOO_LOW, 0),
            "Please select larger graphic data size or smaller frame rate.");
  EXPECT_EQ(FailureText(7, 0x2a), "Unknown error = 0x7, 0x2a");
  EXPECT_EQ(FailureText(FAIL_RESULT, QRF_E_NO_PICTURES),
            "There is no picture between the start and the end.");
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
