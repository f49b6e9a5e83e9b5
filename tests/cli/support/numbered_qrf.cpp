/*
 * Converts a clip whose pictures carry numbers into a QRF file and reads the numbers back from the
 * result. WriteNumberedQrf converts within this process and closes the transcoder before it
 * reports success. PlayedNumbers then asks a reader for its pictures in order, and PlayedNumber
 * checks their size before PictureNumber looks at the pixels.
 */
#include "numbered_qrf.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>

#include "file_converter.h"
#include "platform/host_message_queue.h"
#include "qrf/qrf.h"
#include "qrf/support/media_clips.h"
#include "scratch_folder.h"

namespace qrfconv::testing {

bool WriteNumberedQrf(const NumberedQrf& clip, const std::string& destination) {
  ConversionSettings settings;
  TranscodeParams& p = settings.params;
  p.targetWidth = clip.width;
  p.targetHeight = clip.height;
  p.fitWhole = 1;
  p.sampleRate = 22050;
  p.channels = 2;
  p.frameRate = clip.frameRate;
  p.graphicRate = 25;
  p.compressionAccuracy = 80;
  p.previewInterval = 5;
  p.graphicOptimizer = clip.optimizer ? 1 : 0;
  settings.startTenths = clip.startSeconds * 10;
  // Times are in tenths of a second: 2 to 5 seconds become 20 and 50. An end of 0 leaves endTenths
  // at its default.
  if (clip.endSeconds > 0) settings.endTenths = clip.endSeconds * 10;
  platform::HostMessageQueue host;
  const std::atomic<bool> never{false};
  const FileOutcome outcome =
      ConvertFile(host, TestClip(clip.source), destination, settings, {}, never);
  CloseTranscoder();
  return outcome.result == FileResult::Converted;
}

int PictureNumber(const qrf::RgbImage& picture) {
  return qrf::testing::PictureNumberOf(picture.width, picture.height, [&](int x, int y) {
    const std::uint8_t* p = picture.Pixel(x, y);
    return std::array<std::uint8_t, 3>{p[0], p[1], p[2]};
  });
}

int PlayedNumber(qrf::QrfReader& reader, std::int64_t n) {
  std::string problem;
  const qrf::RgbImage* picture = reader.Picture(n, &problem);
  EXPECT_TRUE(picture) << "picture " << n << ": " << problem;
  // EXPECT_TRUE lets the function go on, so this return keeps the null picture from being used
  // below.
  if (!picture) return -1;
  EXPECT_EQ(picture->width, reader.layout().width);
  EXPECT_EQ(picture->height, reader.layout().height);
  return PictureNumber(*picture);
}

std::vector<int> PlayedNumbers(qrf::QrfReader& reader) {
  std::vector<int> numbers;
  for (std::int64_t n = 0; n < reader.layout().pictureCount; ++n) {
    numbers.push_back(PlayedNumber(reader, n));
  }
  return numbers;
}

}  // namespace qrfconv::testing
