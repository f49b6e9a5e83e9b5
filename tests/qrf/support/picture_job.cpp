#include "qrf/support/picture_job.h"

#include <algorithm>

#include "capture/sample_capture.h"
#include "decoding/conversion/ffmpeg_sample_conversion.h"
#include "job/library_state.h"
#include "pictures/frame_coding.h"
#include "pictures/image_geometry.h"

namespace qrf::testing {
namespace {

class PictureSample final : public MediaSample {
 public:
  explicit PictureSample(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::span<std::uint8_t> Bytes() override {
    return {const_cast<std::uint8_t*>(bytes_.data()), bytes_.size()};
  }
  std::uint8_t* Picture(const PictureRequest& request) override {
    const FrameGeometry& geometry = VideoCapture.job.geometry;
    picture_ = RenderDecodedPicture(bytes_, geometry.decodedWidth, geometry.decodedHeight, request);
    return picture_.empty() ? nullptr : picture_.data();
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::vector<std::uint8_t> picture_;
};

}  // namespace

void StartPictureJob(const PictureJob& job, std::FILE* video, platform::HostWindow window) {
  TranscodeParams params{};
  params.targetWidth = job.targetWidth;
  params.targetHeight = job.targetHeight;
  params.fitWhole = job.fitWhole ? 1 : 0;
  params.rotation = job.rotation;
  params.mirror = job.mirror;

  params.previewInterval = job.previewInterval;
  const RecordSettings records{job.frameRate, job.graphicRate, job.graphicOptimizer,
                               job.compressionAccuracy};
  JobContext context = JobContextFor(params, records, job.decodedWidth, job.decodedHeight);
  context.run = RunFlag(g_runState);
  context.hostWindow = window;
  context.windowStart = job.windowStart;
  context.windowEnd = job.windowEnd;
  context.expectedRecords = job.expectedRecords;
  VideoCapture.videoFile = video;
  VideoCapture.StartJob(context);
  g_runState = Running;
}

void FillFirstRecord(const std::vector<std::uint8_t>& picture) {
  PictureSample sample(picture);
  VideoCapture.SampleCB(0.0, &sample);
  const RecordLayout& records = VideoCapture.job.records;
  VideoCapture.SampleCB((records.picturesPerRecord - 0.5) / records.playRate, &sample);
}

std::vector<std::uint8_t> RenderDecodedPicture(const std::vector<std::uint8_t>& decoded, int width,
                                               int height, const PictureRequest& request) {
  // The decoder hands over rows top-down, in buffers with room behind the
  // last row, which swscale's vector code reads into.
  constexpr std::size_t kDecoderPadding = 64;
  const std::size_t stride = DecodedStride(width);
  std::vector<std::uint8_t> topDown(decoded.size() + kDecoderPadding);
  for (int row = 0; row < height; ++row) {
    std::copy_n(decoded.data() + stride * (height - 1 - row), stride,
                topDown.data() + stride * row);
  }
  AVFrame frame{};
  frame.width = width;
  frame.height = height;
  frame.format = AV_PIX_FMT_BGR24;
  frame.data[0] = topDown.data();
  frame.linesize[0] = static_cast<int>(stride);
  ffmpeg::PictureConverter converter(width, height);
  std::vector<std::uint8_t> picture;
  if (!converter.Render(frame, request, &picture)) picture.clear();
  return picture;
}

std::uint8_t* KeptDecodedPicture::Picture(const PictureRequest& request) {
  picture_ = RenderDecodedPicture(decoded_, width_, height_, request);
  return picture_.empty() ? nullptr : picture_.data();
}

}  // namespace qrf::testing
