// How many trial encodes the JPEG quality search makes per record over a
// whole conversion, and how full the records' JPEG room is, through the
// exports with qrfconv's default values (the shipped config.ini: 160 x 120
// whole picture, 15 pictures and 20 KB per second, the program's scaling,
// 22050 Hz stereo, 80 % accuracy) or another size, picture and data rate,
// up to END seconds of the source (as qrfconv's --size, --fps, --rate and
// --end). Prints the records written, the trial encodes, their ratio and
// the mean share of the room the JPEGs take.
//
//   trial_encodes SOURCE DESTINATION.QRF [WIDTHxHEIGHT FPS KB_PER_SECOND [END]]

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
#include "options/scale_filter.h"
#include "pictures/frame_coding.h"
#include "platform/bitmap.h"
#include "platform/host_dc.h"
#include "platform/host_message_queue.h"
#include "platform/text.h"
#include "qrf/qrf.h"

namespace {

struct PictureChoice {
  int width = 160, height = 120, frameRate = 15, graphicRate = 20;
  long long endSeconds = 0;  // 0: the source's end
};

std::optional<PictureChoice> ParseChoice(int argc, char** argv) {
  PictureChoice choice;
  if (argc == 3) return choice;
  if ((argc != 6 && argc != 7) ||
      std::sscanf(argv[3], "%dx%d", &choice.width, &choice.height) != 2) {
    return {};
  }
  choice.frameRate = std::atoi(argv[4]);
  choice.graphicRate = std::atoi(argv[5]);
  if (argc == 7 && (choice.endSeconds = std::atoll(argv[6])) < 1) return {};
  if (choice.width < 1 || choice.height < 1 || choice.frameRate < 1 || choice.graphicRate < 1) {
    return {};
  }
  return choice;
}

TranscodeParams QrfconvDefaults(platform::HostWindow window, std::int64_t duration,
                                const PictureChoice& choice) {
  TranscodeParams p{};
  p.hostWindow = window;
  p.hostDC = platform::GetHostDC(window);
  p.endTime = choice.endSeconds > 0
                  ? std::min<std::int64_t>(duration, choice.endSeconds * QRF_UNITS_PER_SECOND)
                  : duration;
  p.targetWidth = choice.width;
  p.targetHeight = choice.height;
  p.fitWhole = 1;
  p.sampleRate = 22050;
  p.channels = 2;
  p.frameRate = choice.frameRate;
  p.graphicRate = choice.graphicRate;
  p.compressionAccuracy = 80;
  p.previewInterval = 5;
  p.frameHook = options::SetScaleFilter;
  return p;
}

struct RecordFigures {
  std::uintmax_t records = 0;
  double meanFill = 0.0;  // JPEG bytes / room, averaged over the records
};

// The records in the file: what follows the sound part (its RIFF chunk) and
// the video header, in record-size pieces, each led by its JPEG's length.
std::optional<RecordFigures> ReadRecords(const std::string& path, std::int32_t recordSize) {
  const auto room = static_cast<double>(recordSize) - static_cast<double>(qrf::kRecordLengthSize);
  std::ifstream file(path, std::ios::binary);
  unsigned char head[8] = {};
  if (room <= 0 || !file.read(reinterpret_cast<char*>(head), sizeof head)) return {};
  const std::uintmax_t riff =
      head[4] | head[5] << 8 | head[6] << 16 | static_cast<std::uintmax_t>(head[7]) << 24;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  const std::uintmax_t videoStart = riff + 8 + qrf::kVideoHeaderSize;
  if (error || size < videoStart) return {};
  RecordFigures figures;
  figures.records = (size - videoStart) / static_cast<std::uintmax_t>(recordSize);
  double fill = 0.0;
  for (std::uintmax_t i = 0; i < figures.records; ++i) {
    unsigned char length[qrf::kRecordLengthSize] = {};
    file.seekg(
        static_cast<std::streamoff>(videoStart + i * static_cast<std::uintmax_t>(recordSize)));
    if (!file.read(reinterpret_cast<char*>(length), sizeof length)) return {};
    fill += (length[0] | length[1] << 8 | length[2] << 16) / room;
  }
  if (figures.records > 0) fill /= static_cast<double>(figures.records);
  figures.meanFill = fill;
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<PictureChoice> choice = ParseChoice(argc, argv);
  if (!choice) {
    std::fprintf(stderr,
                 "usage: %s SOURCE DESTINATION.QRF [WIDTHxHEIGHT FPS KB_PER_SECOND [END]]\n",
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
  const TranscodeParams params = QrfconvDefaults(host.window(), duration, *choice);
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
  const int trials = qrf::VideoCapture.coder.trialEncodes.load();
  const std::int32_t recordSize = qrf::VideoCapture.job.records.recordSize;
  CloseTranscoder();

  const std::optional<RecordFigures> figures = ReadRecords(argv[2], recordSize);
  if (failed || !figures || figures->records == 0) {
    std::fprintf(stderr, "trial_encodes: the conversion of %s failed\n", argv[1]);
    return 1;
  }
  std::printf("records %ju  trial_encodes %d  per_record %.2f  mean_fill %.1f %%\n",
              figures->records, trials,
              static_cast<double>(trials) / static_cast<double>(figures->records),
              100.0 * figures->meanFill);
  return 0;
}
