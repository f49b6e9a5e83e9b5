// How many trial encodes the JPEG quality search makes per record over a
// whole conversion, through the exports with qrfconv's default values (the
// shipped config.ini: 160 x 120 whole picture, 15 pictures and 20 KB per
// second, linear scaling, 22050 Hz stereo, 80 % accuracy), or with the size,
// pictures and KB per second given, up to END seconds of the source (as
// qrfconv's --size, --fps, --rate and --end). Prints the records written,
// the trial encodes and their ratio.
//
//   trial_encodes SOURCE DESTINATION.QRF [WxH FPS KB_PER_SECOND [END]]
#include <IL/il.h>
#include <IL/ilu.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "capture/sample_capture.h"
#include "container/container.h"
#include "pictures/frame_coding.h"
#include "platform/bitmap.h"
#include "platform/host_dc.h"
#include "platform/host_message_queue.h"
#include "platform/text.h"
#include "qrf/qrf.h"

namespace {

void LinearScaling(std::uint32_t image) {
  ilBindImage(image);
  iluImageParameter(ILU_FILTER, ILU_LINEAR);
}

TranscodeParams QrfconvDefaults(platform::HostWindow window, std::int64_t duration) {
  TranscodeParams p{};
  p.hostWindow = window;
  p.hostDC = platform::GetHostDC(window);
  p.endTime = duration;
  p.targetWidth = 160;
  p.targetHeight = 120;
  p.fitWhole = 1;
  p.sampleRate = 22050;
  p.channels = 2;
  p.frameRate = 15;
  p.graphicRate = 20;
  p.compressionAccuracy = 80;
  p.previewInterval = 5;
  p.frameHook = LinearScaling;
  return p;
}

// The values of the optional arguments over the defaults; false when one
// does not read.
bool ApplyArguments(int argc, char** argv, TranscodeParams* p) {
  if (argc < 6) return true;
  char* end = nullptr;
  p->targetWidth = static_cast<std::int32_t>(std::strtol(argv[3], &end, 10));
  if (*end != 'x') return false;
  p->targetHeight = static_cast<std::int32_t>(std::strtol(end + 1, &end, 10));
  p->frameRate = std::atoi(argv[4]);
  p->graphicRate = std::atoi(argv[5]);
  if (argc == 7)
    p->endTime = std::min<std::int64_t>(p->endTime, std::atoll(argv[6]) * QRF_UNITS_PER_SECOND);
  return *end == '\0' && p->targetWidth > 0 && p->targetHeight > 0 && p->frameRate > 0 &&
         p->graphicRate > 0 && p->endTime > 0;
}

// Records in the file: what follows the sound part (its RIFF chunk) and the
// video header, in record-size pieces.
std::optional<std::uintmax_t> RecordCount(const std::string& path, std::int32_t recordSize) {
  std::ifstream file(path, std::ios::binary);
  unsigned char head[8] = {};
  if (recordSize <= 0 || !file.read(reinterpret_cast<char*>(head), sizeof head)) return {};
  const std::uintmax_t riff =
      head[4] | head[5] << 8 | head[6] << 16 | static_cast<std::uintmax_t>(head[7]) << 24;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  const std::uintmax_t videoStart = riff + 8 + qrf::kVideoHeaderSize;
  if (error || size < videoStart) return {};
  return (size - videoStart) / static_cast<std::uintmax_t>(recordSize);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 6 && argc != 7) {
    std::fprintf(stderr, "usage: %s SOURCE DESTINATION.QRF [WxH FPS KB_PER_SECOND [END]]\n",
                 argv[0]);
    return 2;
  }
  platform::HostMessageQueue host;
  std::int64_t duration = 0;
  if (NewTranscoder(host.window(), platform::Utf8ToUtf16(argv[1]).c_str(),
                    platform::Utf8ToUtf16(argv[2]).c_str(), &duration) != QRF_S_OK) {
    std::fprintf(stderr, "trial_encodes: cannot open %s\n", argv[1]);
    return 1;
  }
  TranscodeParams params = QrfconvDefaults(host.window(), duration);
  if (!ApplyArguments(argc, argv, &params)) {
    std::fprintf(stderr, "trial_encodes: WxH, FPS, KB_PER_SECOND and END are positive numbers\n");
    CloseTranscoder();
    return 2;
  }
  if (!Transcode(&params)) return 1;
  bool failed = false;
  for (;;) {
    const std::optional<platform::HostMessage> message = host.Wait(std::chrono::seconds(1));
    if (!message) continue;
    if (message->message == WM_TRANSCODE_FAILED) failed = true;
    if (message->message != WM_TRANSCODE_PROGRESS) continue;
    if (message->lParam != 0) {
      platform::DeleteHostBitmap(static_cast<platform::HostBitmap>(message->lParam));
    }
    if (message->wParam >= 100) break;
  }
  const int trials = qrf::TrialEncodesThisJob();
  const std::int32_t recordSize = qrf::VideoCapture.job.records.recordSize;
  CloseTranscoder();

  const std::optional<std::uintmax_t> records = RecordCount(argv[2], recordSize);
  if (failed || !records || *records == 0) {
    std::fprintf(stderr, "trial_encodes: the conversion of %s failed\n", argv[1]);
    return 1;
  }
  std::printf("records %ju  trial_encodes %d  per_record %.2f\n", *records, trials,
              static_cast<double>(trials) / static_cast<double>(*records));
  return 0;
}
