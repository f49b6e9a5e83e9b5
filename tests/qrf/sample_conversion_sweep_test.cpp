// Every source size and pixel format the decoders give, through the whole
// picture path: decoded frame, B,G,R conversion, transform, strip and JPEG
// record; and the sound formats through the PCM conversion. Every buffer
// FFmpeg writes into ends at a guard page, so an overrun faults here in the
// ordinary build, which no sanitizer would see.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "capture/sample_capture.h"
#include "decoding/conversion/ffmpeg_sample_conversion.h"
#include "decoding/conversion/ffmpeg_scratch.h"
#include "decoding/ffmpeg_handles.h"
#include "decoding/source/ffmpeg_source.h"
#include "platform/bitmap.h"
#include "qrf/support/guarded_memory.h"
#include "qrf/support/picture_fixtures.h"

namespace qrf {
namespace {

struct SourceSize {
  int width;
  int height;
};

std::vector<SourceSize> SourceSizes() {
  std::vector<SourceSize> sizes;
  // Every width residue modulo 32, at even and odd heights.
  for (int width = 416; width < 448; ++width) sizes.push_back({width, 240 + width % 2});
  const SourceSize others[] = {
      {426, 240}, {360, 640}, {120, 160}, {200, 144}, {540, 320}, {1080, 144},
      {104, 240}, {184, 240}, {321, 241}, {720, 576}, {640, 1},   {2, 480},
      {1, 1},     {2, 2},     {3, 5},     {17, 13},   {4096, 9},  {4096, 2160},
  };
  sizes.insert(sizes.end(), std::begin(others), std::end(others));
  return sizes;
}

// The geometric options, cycled through the sizes so that every
// combination meets many sizes.
struct PictureOptions {
  bool fitWhole;
  int rotation;
  int mirror;
  bool optimizer;
};

std::vector<PictureOptions> OptionCombinations() {
  std::vector<PictureOptions> all;
  for (bool fitWhole : {true, false}) {
    for (int rotation = 0; rotation < 4; ++rotation) {
      for (int mirror = 0; mirror < 3; ++mirror) {
        for (bool optimizer : {false, true}) all.push_back({fitWhole, rotation, mirror, optimizer});
      }
    }
  }
  return all;
}

// The shipped sizes and odd ones.
const SourceSize kTargets[] = {{96, 64},   {128, 96},  {128, 128}, {160, 120}, {160, 128},
                               {176, 132}, {220, 176}, {240, 176}, {320, 240}, {97, 61},
                               {1, 1},     {333, 217}, {50, 300}};

// Mid grey in every plane (palette entries included): one colour whatever
// the pixel format, so that every converted pixel can be checked.
ffmpeg::FramePtr GreyFrame(AVPixelFormat format, int width, int height) {
  ffmpeg::FramePtr frame(av_frame_alloc());
  frame->format = format;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  for (AVBufferRef* buffer : frame->buf) {
    if (buffer) std::memset(buffer->data, 128, buffer->size);
  }
  return frame;
}

// Whether every pixel of a converted picture (rows of DecodedStride, padding
// left out) has the first pixel's colour; that colour.
std::optional<int> UniformGrey(const std::vector<std::uint8_t>& bytes, int width, int height) {
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  const int grey = bytes[0];
  for (int row = 0; row < height; ++row) {
    for (int i = 0; i < width * 3; ++i) {
      if (std::abs(bytes[stride * row + i] - grey) > 1) return std::nullopt;
    }
  }
  return grey;
}

// Whether the converter makes the request's picture from the frame, every
// pixel within 2 of grey.
::testing::AssertionResult MakesGrey(ffmpeg::PictureConverter& converter, const AVFrame& frame,
                                     const PictureRequest& request, int grey) {
  std::vector<std::uint8_t> picture;
  if (!converter.Render(frame, request, &picture)) {
    return ::testing::AssertionFailure() << "no picture made";
  }
  if (picture.size() != RequestedPictureBytes(request)) {
    return ::testing::AssertionFailure() << picture.size() << " bytes made";
  }
  const std::optional<int> made = UniformGrey(picture, request.width, request.height);
  if (!made) return ::testing::AssertionFailure() << "not every pixel was made alike";
  if (std::abs(*made - grey) > 2) return ::testing::AssertionFailure() << "grey " << *made;
  return ::testing::AssertionSuccess();
}

class PictureSizeSweepTest : public testing::PictureJobTest,
                             public ::testing::WithParamInterface<AVPixelFormat> {
 protected:
  void TearDown() override {
    while (auto m = host_.Wait(std::chrono::milliseconds(0))) {
      if (m->lParam) platform::DeleteHostBitmap(static_cast<platform::HostBitmap>(m->lParam));
    }
    PictureJobTest::TearDown();
  }

  // Converts one picture of the given size, shown at `shownWidth` and
  // turned, and takes it through one whole record with the options; checks
  // the record's JPEG.
  void Sweep(const SourceSize& source, int shownWidth, PictureTurn turn,
             const PictureOptions& options, const SourceSize& target, bool interlaced) {
    ffmpeg::FramePtr frame = GreyFrame(GetParam(), source.width, source.height);
    ASSERT_TRUE(frame);
    ffmpeg::PictureConverter converter(shownWidth, source.height, turn, false,
                                       testing::GuardedScratchAllocator());
    const PictureFormat shown = converter.Format();
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(converter.Convert(*frame, &bytes));
    const std::size_t stride = (static_cast<std::size_t>(shown.width) * 3 + 3) & ~std::size_t{3};
    ASSERT_EQ(bytes.size(), stride * shown.height);
    const std::optional<int> grey = UniformGrey(bytes, shown.width, shown.height);
    ASSERT_TRUE(grey) << "not every pixel was converted alike";
    EXPECT_NEAR(*grey, 129, 3);

    std::FILE* video = std::tmpfile();
    ASSERT_NE(video, nullptr);
    job_.decodedWidth = shown.width;
    job_.decodedHeight = shown.height;
    job_.targetWidth = target.width;
    job_.targetHeight = target.height;
    job_.fitWhole = options.fitWhole;
    job_.rotation = options.rotation;
    job_.mirror = options.mirror;
    job_.graphicOptimizer = options.optimizer;
    job_.frameRate = 15;
    job_.graphicRate = 400 * 1024;
    job_.windowEnd = 100.0;
    testing::StartPictureJob(job_, video, host_.window());
    const FrameGeometry& g = VideoCapture.job.geometry;
    const RecordLayout& r = VideoCapture.job.records;
    const int pictures = r.picturesPerRecord;

    // The job's own picture, cut and scaled from the decoded frame in one
    // pass (from one field when the frame is interlaced).
    frame->interlaced_frame = interlaced ? 1 : 0;
    for (const ScaleFilter filter : {ScaleFilter::Linear, ScaleFilter::Lanczos3}) {
      ASSERT_TRUE(
          MakesGrey(converter, *frame, PictureRequestFor(g, options.rotation, filter), *grey));
    }
    // The same from a decoder that gives the picture at a half or a quarter
    // of its size, and averaged to half its size before it is scaled.
    for (const int lowres : {0, 1, 2}) {
      for (const bool halve : {false, true}) {
        if (lowres == 0 && !halve) continue;
        SCOPED_TRACE("lowres " + std::to_string(lowres) + (halve ? ", halved" : ""));
        ffmpeg::FramePtr small = GreyFrame(GetParam(), AV_CEIL_RSHIFT(source.width, lowres),
                                           AV_CEIL_RSHIFT(source.height, lowres));
        ASSERT_TRUE(small);
        small->interlaced_frame = frame->interlaced_frame;
        converter.DecodedSmaller(lowres);
        converter.HalveFirst(halve);
        ASSERT_TRUE(MakesGrey(converter, *small,
                              PictureRequestFor(g, options.rotation, ScaleFilter::Lanczos3),
                              *grey));
      }
    }
    converter.DecodedSmaller(0);
    converter.HalveFirst(false);

    testing::FillFirstRecord(bytes);

    const auto record = testing::ReadRecord(testing::FileBytes(video), r.recordSize, 0);
    std::fclose(video);
    VideoCapture.videoFile = nullptr;
    ASSERT_TRUE(record) << "no record written";
    const auto jpeg = testing::DecodeJpeg(record->bytes.data() + 3, record->lengthField);
    ASSERT_TRUE(jpeg);
    ASSERT_EQ(jpeg->size, (testing::ImageSize{g.outputWidth, g.paddedHeight * pictures}));
    // The pictures' own rows; the padding rows below a picture too low to
    // lend them are the image library's clear colour.
    for (int slot = 0; slot < pictures; ++slot) {
      for (int y = 0; y < g.outputHeight; ++y) {
        for (int x = 0; x < g.outputWidth; ++x) {
          const testing::Bgr pixel = jpeg->at(x, slot * g.paddedHeight + y);
          ASSERT_NEAR(pixel.g, *grey, 4) << "x " << x << " y " << y << " slot " << slot;
        }
      }
    }
  }
};

TEST_P(PictureSizeSweepTest, EverySizeConvertsIntoWholeRecords) {
  av_log_set_level(AV_LOG_ERROR);  // the JPEG pixel formats' deprecation notes
  const std::vector<PictureOptions> combinations = OptionCombinations();
  // Square pixels mostly; every few sizes the pixels of a widescreen DVD or
  // of NTSC, and the eight turns of a display matrix in turn.
  const AVRational aspects[] = {{1, 1}, {64, 45}, {1, 1}, {8, 9}};
  std::size_t index = 0;
  for (const SourceSize& source : SourceSizes()) {
    const PictureOptions& options = combinations[index % combinations.size()];
    const SourceSize& target = kTargets[index % std::size(kTargets)];
    const AVRational aspect = aspects[index % std::size(aspects)];
    const int shownWidth = ffmpeg::DisplayedWidth(source.width, aspect);
    const PictureTurn turn{(index & 1) != 0, (index & 2) != 0, (index & 4) != 0};
    ++index;
    SCOPED_TRACE(std::to_string(source.width) + "x" + std::to_string(source.height) + " shown " +
                 std::to_string(shownWidth) + (turn.turned ? " turned" : "") +
                 (turn.reverseColumns ? " columns reversed" : "") +
                 (turn.reverseRows ? " rows reversed" : "") + " to " +
                 std::to_string(target.width) + "x" + std::to_string(target.height) +
                 (options.fitWhole ? " whole" : " screen") + " rotation " +
                 std::to_string(options.rotation) + " mirror " + std::to_string(options.mirror) +
                 (options.optimizer ? " optimizer" : ""));
    Sweep(source, shownWidth, turn, options, target, (index & 8) != 0);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(DecoderFormats, PictureSizeSweepTest,
                         ::testing::Values(AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P,
                                           AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV444P, AV_PIX_FMT_NV12,
                                           AV_PIX_FMT_RGB24, AV_PIX_FMT_PAL8, AV_PIX_FMT_GRAY8),
                         [](const ::testing::TestParamInfo<AVPixelFormat>& instance) {
                           return std::string(av_get_pix_fmt_name(instance.param));
                         });

struct SoundCase {
  AVSampleFormat format;
  int channels;
};

// Frames of every length from 1 to 80 samples and of the usual codec sizes,
// in the sample formats the sound decoders give.
TEST(SoundConversionSweep, EveryFrameLengthConvertsWithinItsBuffer) {
  const SoundCase cases[] = {
      {AV_SAMPLE_FMT_S16, 1},  {AV_SAMPLE_FMT_S16P, 2}, {AV_SAMPLE_FMT_FLTP, 2},
      {AV_SAMPLE_FMT_FLTP, 6}, {AV_SAMPLE_FMT_FLT, 2},  {AV_SAMPLE_FMT_S32P, 1},
      {AV_SAMPLE_FMT_DBL, 2},  {AV_SAMPLE_FMT_U8, 1},   {AV_SAMPLE_FMT_S16, 8}};
  std::vector<int> lengths;
  for (int n = 1; n <= 80; ++n) lengths.push_back(n);
  lengths.insert(lengths.end(), {576, 1024, 1152, 1536, 2048, 4608});
  for (const SoundCase& c : cases) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, c.channels);
    ffmpeg::SoundConverter converter(layout, 44100, testing::GuardedScratchAllocator());
    for (int samples : lengths) {
      SCOPED_TRACE(std::string(av_get_sample_fmt_name(c.format)) + " " +
                   std::to_string(c.channels) + " channels, " + std::to_string(samples) +
                   " samples");
      ffmpeg::FramePtr frame(av_frame_alloc());
      frame->format = c.format;
      frame->sample_rate = 44100;
      frame->nb_samples = samples;
      av_channel_layout_copy(&frame->ch_layout, &layout);
      ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
      for (AVBufferRef* buffer : frame->buf) {
        if (buffer) std::memset(buffer->data, 0, buffer->size);
      }
      std::vector<std::uint8_t> bytes;
      ASSERT_TRUE(converter.Convert(*frame, &bytes));
      // More than two channels come out mixed down to stereo.
      EXPECT_EQ(bytes.size(), static_cast<std::size_t>(samples) * std::min(c.channels, 2) * 2);
    }
    av_channel_layout_uninit(&layout);
  }
}

}  // namespace
}  // namespace qrf
