// A decoded picture of fuzzed size, pixel format, pixel aspect, display
// turn and content, with fuzzed geometric options, straight into the picture path: B,G,R
// conversion, the job's picture made in one pass, transform, strip and one JPEG record. FFmpeg's
// writes land in scratch memory with a guard page right behind it, which AddressSanitizer alone
// would not watch.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "capture/sample_capture.h"
#include "decoding/conversion/ffmpeg_sample_conversion.h"
#include "decoding/ffmpeg_handles.h"
#include "decoding/source/ffmpeg_source.h"
#include "job/library_state.h"
#include "pictures/image_geometry.h"
#include "pictures/image_library.h"
#include "qrf/support/guarded_memory.h"
#include "qrf/support/picture_job.h"

namespace {

constexpr AVPixelFormat kFormats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P,
                                      AV_PIX_FMT_YUV444P, AV_PIX_FMT_NV12,     AV_PIX_FMT_RGB24,
                                      AV_PIX_FMT_PAL8,    AV_PIX_FMT_GRAY8};
// Square pixels, those of a widescreen DVD, of NTSC, and a 2:1 stretch.
constexpr AVRational kPixelAspects[] = {{1, 1}, {64, 45}, {8, 9}, {2, 1}};
constexpr std::size_t kOptionBytes = 8;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  av_log_set_level(AV_LOG_QUIET);
  qrf::InitImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kOptionBytes) return 0;
  const int width = (data[0] | (data[1] & 0x03) << 8) + 1;  // 1 to 1024
  const int height = data[2] + 1;                           // 1 to 256
  const AVPixelFormat format = kFormats[data[3] % std::size(kFormats)];
  // Shown as a player shows it: stretched by its pixel aspect and turned by
  // a display matrix.
  const int shownWidth = qrf::ffmpeg::DisplayedWidth(width, kPixelAspects[data[3] >> 6]);
  const qrf::PictureTurn turn{(data[3] & 0x08) != 0, (data[3] & 0x10) != 0, (data[3] & 0x20) != 0};
  qrf::ffmpeg::PictureConverter converter(shownWidth, height, turn, false,
                                          qrf::testing::GuardedScratchAllocator());
  qrf::testing::PictureJob job;
  job.decodedWidth = converter.Format().width;
  job.decodedHeight = converter.Format().height;
  job.rotation = data[4] & 3;
  job.mirror = (data[4] >> 2 & 3) % 3;
  job.fitWhole = (data[4] & 0x10) != 0;
  job.graphicOptimizer = (data[4] & 0x20) != 0;
  job.targetWidth = (data[5] | (data[6] & 0x01) << 8) + 1;  // 1 to 512
  job.targetHeight = data[7] + 1;
  job.frameRate = 15;
  job.graphicRate = 400 * 1024;
  job.previewInterval = 100;  // no thumbnails

  // Decoded at its stored size, or at a half to an eighth of it; averaged to
  // half that or not before it is scaled.
  const int lowres = data[6] >> 5 & 3;
  converter.DecodedSmaller(lowres);
  converter.HalveFirst((data[6] & 0x80) != 0);
  qrf::ffmpeg::FramePtr frame(av_frame_alloc());
  frame->format = format;
  frame->width = AV_CEIL_RSHIFT(width, lowres);
  frame->height = AV_CEIL_RSHIFT(height, lowres);
  if (av_frame_get_buffer(frame.get(), 0) < 0) std::abort();
  // The rest of the input, over and over, is the picture's every plane.
  const std::uint8_t* content = data + kOptionBytes;
  const std::size_t contentSize = size - kOptionBytes;
  for (AVBufferRef* buffer : frame->buf) {
    if (!buffer) continue;
    for (std::size_t i = 0; i < buffer->size; ++i) {
      buffer->data[i] = contentSize ? content[i % contentSize] : 0;
    }
  }

  std::vector<std::uint8_t> picture;
  if (!converter.Convert(*frame, &picture)) std::abort();

  std::FILE* video = std::tmpfile();
  if (!video) return 0;
  qrf::testing::StartPictureJob(job, video, 0);
  // The job's own picture straight from the decoded frame, in one field or
  // both, with one of the filters.
  frame->interlaced_frame = data[4] >> 6 & 1;
  frame->top_field_first = data[4] >> 7;
  const qrf::PictureRequest request = qrf::PictureRequestFor(
      qrf::VideoCapture.job.geometry, job.rotation,
      static_cast<qrf::ScaleFilter>((data[6] >> 1 & 7) % 7), (data[6] & 0x10) != 0);
  std::vector<std::uint8_t> made;
  if (!converter.Render(*frame, request, &made) ||
      made.size() != qrf::RequestedPictureBytes(request)) {
    std::abort();
  }
  qrf::testing::FillFirstRecord(picture);
  // One whole record: a length field within the record, then a JPEG.
  const std::int32_t recordSize = qrf::VideoCapture.job.records.recordSize;
  std::vector<std::uint8_t> record(static_cast<std::size_t>(recordSize));
  std::rewind(video);
  const bool whole = std::fread(record.data(), 1, record.size(), video) == record.size();
  qrf::g_runState = qrf::Idle;
  qrf::VideoCapture.videoFile = nullptr;
  std::fclose(video);
  const std::size_t length = record[0] | record[1] << 8 | record[2] << 16;
  if (!whole || length + 3 > record.size() || record[3] != 0xFF || record[4] != 0xD8) std::abort();
  return 0;
}
