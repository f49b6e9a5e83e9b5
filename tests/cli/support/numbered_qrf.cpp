#include "numbered_qrf.h"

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
  p.targetWidth = 96;
  p.targetHeight = 64;
  p.fitWhole = 1;
  p.sampleRate = 22050;
  p.channels = 2;
  p.frameRate = clip.frameRate;
  p.graphicRate = 25;
  p.compressionAccuracy = 80;
  p.previewInterval = 5;
  p.graphicOptimizer = clip.optimizer ? 1 : 0;
  settings.startSeconds = clip.startSeconds;
  settings.endSeconds = clip.endSeconds;
  platform::HostMessageQueue host;
  const std::atomic<bool> never{false};
  const FileOutcome outcome =
      ConvertFile(host, TestClip("conversion_10s.avi"), destination, settings, {}, never);
  CloseTranscoder();
  return outcome.result == FileResult::Converted;
}

int PictureNumber(const qrf::RgbImage& picture) {
  return qrf::testing::PictureNumberOf(picture.width, picture.height, [&](int x, int y) {
    const std::uint8_t* p = picture.Pixel(x, y);
    return std::array<std::uint8_t, 3>{p[0], p[1], p[2]};
  });
}

}  // namespace qrfconv::testing
