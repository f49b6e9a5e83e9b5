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
  settings.startSeconds = clip.startSeconds;
  if (clip.endSeconds > 0) settings.endSeconds = clip.endSeconds;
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

std::vector<int> StoredNumbers(const qrf::QrfReader& reader) {
  std::vector<int> numbers;
  std::vector<qrf::RgbImage> pictures;
  for (std::int64_t k = 0; k < reader.layout().recordCount; ++k) {
    const auto problem = reader.ReadPictures(k, &pictures);
    EXPECT_FALSE(problem) << "record " << k << " " << *problem;
    if (problem) return numbers;
    for (const qrf::RgbImage& picture : pictures) {
      EXPECT_EQ(picture.width, reader.layout().width);
      EXPECT_EQ(picture.height, reader.layout().height);
      numbers.push_back(PictureNumber(picture));
    }
  }
  return numbers;
}

}  // namespace qrfconv::testing
