/*
 * Shrinks a picture to half its width and height by averaging bytes in three separate planes.
 * Halve checks the pixel format, sizes the output planes, reserves one scratch block for them and
 * calls HalvePlane once per plane. The returned frame belongs to the object and points into that
 * scratch block, so one instance serves one picture at a time. Null means no halved picture was
 * made, and the source is left untouched either way.
 */
#include "decoding/conversion/picture_halving.h"

extern "C" {
#include <libavutil/common.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace qrf::ffmpeg {
namespace {

// HalvePlane treats one byte as one sample, so component c must fill plane c alone. NV12 fails
// because its two chroma components share a plane. Chroma subsampling is left open, since Halve
// derives the sizes from it.
bool PlanarYuv8(const AVPixFmtDescriptor& format) {
  if (format.flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                      AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_ALPHA)) {
    return false;
  }
  if (!(format.flags & AV_PIX_FMT_FLAG_PLANAR) || format.nb_components != 3) return false;
  for (int c = 0; c < 3; ++c) {
    const AVComponentDescriptor& component = format.comp[c];
    if (component.plane != c || component.depth != 8 || component.step != 1 ||
        component.shift != 0 || component.offset != 0) {
      return false;
    }
  }
  return true;
}

// Each output pixel the rounded mean of a 2 x 2 block; a source plane one
// pixel short of twice the output (odd chroma of an odd picture) repeats
// its last column or row.
void HalvePlane(const std::uint8_t* from, int fromStride, int fromWidth, int fromHeight,
                std::uint8_t* to, int toStride, int width, int height) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* top = from + static_cast<std::ptrdiff_t>(fromStride) * (2 * y);
    // With 5 source rows and 3 output rows, the last output row would need rows 4 and 5; the clamp
    // averages row 4 with itself.
    const std::uint8_t* bottom =
        from + static_cast<std::ptrdiff_t>(fromStride) * std::min(2 * y + 1, fromHeight - 1);
    std::uint8_t* row = to + static_cast<std::ptrdiff_t>(toStride) * y;
    const int paired = std::min(width, fromWidth / 2);
    for (int x = 0; x < paired; ++x) {
      // Adding 2 before the shift rounds to nearest: 10, 11, 11, 11 sum to 43, and 45 >> 2 gives
      // 11.
      row[x] = static_cast<std::uint8_t>(
          (top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1] + 2) >> 2);
    }
    for (int x = paired; x < width; ++x) {
      const int last = std::min(2 * x, fromWidth - 1);
      row[x] = static_cast<std::uint8_t>((top[last] + bottom[last] + 1) >> 1);
    }
  }
}

}  // namespace

// A failed frame allocation surfaces in Halve, which then returns null.
PictureHalving::PictureHalving(const ScratchAllocator& allocator)
    : halved_(av_frame_alloc()), scratch_(allocator) {}

const AVFrame* PictureHalving::Halve(const AVFrame& frame) {
  const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  const int width = frame.width / 2;
  const int height = frame.height / 2;
  if (!halved_ || !format || !PlanarYuv8(*format) || width < 1 || height < 1) return nullptr;
  // Rounded up from the halved luma: a 4:2:0 picture 10 wide gives luma 5 and chroma 3, from a
  // source chroma of 5.
  const int chromaWidth = AV_CEIL_RSHIFT(width, format->log2_chroma_w);
  const int chromaHeight = AV_CEIL_RSHIFT(height, format->log2_chroma_h);
  // The scaler reads these rows as it reads a decoder's.
  const int lumaStride = ScratchRowStride(width);
  const int chromaStride = ScratchRowStride(chromaWidth);
  const std::size_t lumaBytes = static_cast<std::size_t>(lumaStride) * height;
  const std::size_t chromaBytes = static_cast<std::size_t>(chromaStride) * chromaHeight;
  std::uint8_t* planes = scratch_.Reserve(lumaBytes + 2 * chromaBytes);
  if (!planes) return nullptr;
  AVFrame& halved = *halved_;
  halved.format = frame.format;
  halved.width = width;
  halved.height = height;
  halved.colorspace = frame.colorspace;
  halved.color_range = frame.color_range;
  // No buffer reference is set, so the scratch block keeps ownership of the pixels.
  halved.data[0] = planes;
  halved.data[1] = planes + lumaBytes;
  halved.data[2] = planes + lumaBytes + chromaBytes;
  halved.linesize[0] = lumaStride;
  halved.linesize[1] = halved.linesize[2] = chromaStride;
  for (int c = 0; c < 3; ++c) {
    const int across = c == 0 ? 0 : format->log2_chroma_w;
    const int down = c == 0 ? 0 : format->log2_chroma_h;
    HalvePlane(frame.data[c], frame.linesize[c], AV_CEIL_RSHIFT(frame.width, across),
               AV_CEIL_RSHIFT(frame.height, down), halved.data[c], halved.linesize[c],
               AV_CEIL_RSHIFT(width, across), AV_CEIL_RSHIFT(height, down));
  }
  return &halved;
}

}  // namespace qrf::ffmpeg
