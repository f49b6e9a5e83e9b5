// Pictures averaged 2 x 2 before they are scaled: every plane of the planar
// 8-bit YUV formats, odd sizes included, and nothing for other formats.
#include "decoding/conversion/picture_halving.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <string>

namespace qrf::ffmpeg {
namespace {

// A value that differs from pixel to pixel and plane to plane.
std::uint8_t Pattern(int plane, int x, int y) {
  // The remainder stays below 251, so the cast to 8 bits loses nothing. A step in x adds 37, a
  // step in y 11 and the next plane 71, which makes a swapped axis or plane visible.
  return static_cast<std::uint8_t>((x * 37 + y * 11 + plane * 71) % 251);
}

FramePtr PatternFrame(AVPixelFormat format, int width, int height) {
  FramePtr frame(av_frame_alloc());
  frame->format = format;
  frame->width = width;
  frame->height = height;
  // Tags other than the unspecified defaults, so that the test can tell whether the halved picture
  // carries them over.
  frame->colorspace = AVCOL_SPC_BT709;
  frame->color_range = AVCOL_RANGE_JPEG;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  for (int p = 0; p < 3 && frame->data[p]; ++p) {
    // Chroma sizes round up: a 4:2:0 picture 13 wide has chroma rows of 7 samples.
    const int w = p ? AV_CEIL_RSHIFT(width, d->log2_chroma_w) : width;
    const int h = p ? AV_CEIL_RSHIFT(height, d->log2_chroma_h) : height;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) frame->data[p][y * frame->linesize[p] + x] = Pattern(p, x, y);
    }
  }
  return frame;
}

struct HalvingCase {
  const char* name;
  AVPixelFormat format;
  int width, height;
};

TEST(PictureHalving, EachPlaneIsTheMeanOfTwoByTwo) {
  const HalvingCase cases[] = {
      {"4:2:0", AV_PIX_FMT_YUV420P, 64, 48},          {"4:2:0 odd", AV_PIX_FMT_YUV420P, 13, 7},
      {"4:2:0 two by two", AV_PIX_FMT_YUV420P, 2, 2}, {"JPEG 4:2:2", AV_PIX_FMT_YUVJ422P, 30, 10},
      {"4:4:4 odd", AV_PIX_FMT_YUV444P, 9, 5},        {"4:1:1", AV_PIX_FMT_YUV411P, 22, 6},
  };
  // One object serves all the cases, so each call also has to cope with a format and size that
  // differ from the one before.
  PictureHalving halving;
  for (const HalvingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FramePtr frame = PatternFrame(c.format, c.width, c.height);
    ASSERT_TRUE(frame);
    const AVFrame* half = halving.Halve(*frame);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->format, c.format);
    // The picture's own size rounds down: 13 x 7 becomes 6 x 3, and the last odd column and row
    // are dropped.
    EXPECT_EQ(half->width, c.width / 2);
    EXPECT_EQ(half->height, c.height / 2);
    EXPECT_EQ(half->colorspace, AVCOL_SPC_BT709);
    EXPECT_EQ(half->color_range, AVCOL_RANGE_JPEG);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(c.format);
    for (int p = 0; p < 3; ++p) {
      const int across = p ? d->log2_chroma_w : 0;
      const int down = p ? d->log2_chroma_h : 0;
      const int fromWidth = AV_CEIL_RSHIFT(c.width, across);
      const int fromHeight = AV_CEIL_RSHIFT(c.height, down);
      // Chroma sizes follow from the halved picture and not from halving the chroma plane: 30 wide
      // in 4:2:2 has 15 chroma samples and becomes 15 wide with 8. The last block then starts at
      // sample 14 and has no sample 15 to read.
      const int w = AV_CEIL_RSHIFT(half->width, across);
      const int h = AV_CEIL_RSHIFT(half->height, down);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          // A block past the plane's last row or column repeats it.
          const int x1 = std::min(2 * x + 1, fromWidth - 1);
          const int y1 = std::min(2 * y + 1, fromHeight - 1);
          const int sum = Pattern(p, 2 * x, 2 * y) + Pattern(p, x1, 2 * y) + Pattern(p, 2 * x, y1) +
                          Pattern(p, x1, y1);
          // Half a level of tolerance accepts either rounding of a tie: a sum of 10 has the mean
          // 2.5, so 2 and 3 both pass.
          ASSERT_NEAR(half->data[p][y * half->linesize[p] + x], sum / 4.0, 0.5)
              << "plane " << p << " x " << x << " y " << y;
        }
      }
    }
  }
}

TEST(PictureHalving, NothingForOtherFormatsOrTooSmallPictures) {
  // The last two have a supported format but a side of 1, which would halve to 0.
  const HalvingCase cases[] = {
      {"semi-planar", AV_PIX_FMT_NV12, 64, 48},
      {"10 bits", AV_PIX_FMT_YUV420P10LE, 64, 48},
      {"with alpha", AV_PIX_FMT_YUVA420P, 64, 48},
      {"packed", AV_PIX_FMT_YUYV422, 64, 48},
      {"RGB", AV_PIX_FMT_GBRP, 64, 48},
      {"grey", AV_PIX_FMT_GRAY8, 64, 48},
      {"one column", AV_PIX_FMT_YUV420P, 1, 48},
      {"one row", AV_PIX_FMT_YUV444P, 48, 1},
  };
  PictureHalving halving;
  for (const HalvingCase& c : cases) {
    // Built here and not with PatternFrame, which writes one byte per sample in separate planes
    // and so does not suit all these layouts. The samples stay unset, as format and size alone
    // should decide.
    FramePtr frame(av_frame_alloc());
    frame->format = c.format;
    frame->width = c.width;
    frame->height = c.height;
    ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0) << c.name;
    EXPECT_EQ(halving.Halve(*frame), nullptr) << c.name;
  }
}

}  // namespace
}  // namespace qrf::ffmpeg
