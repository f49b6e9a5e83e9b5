// A decoded picture averaged 2 x 2 into one of half its size, for a scaler
// about to shrink it a good deal more. Averaging pairs of rows and columns
// drops nothing the scaler's low-pass would keep, and the scaler then reads
// a quarter of the pixels with half the filter taps each way.
#pragma once

#include "decoding/conversion/ffmpeg_scratch.h"
#include "decoding/ffmpeg_handles.h"

namespace qrf::ffmpeg {

class PictureHalving {
 public:
  explicit PictureHalving(const ScratchAllocator& allocator = FfmpegScratchAllocator());

  // The frame halved (odd last rows and columns dropped), in the same pixel
  // format, matrix and range; null where the format is not planar 8-bit YUV
  // or the picture is too small. Valid until the next call.
  const AVFrame* Halve(const AVFrame& frame);

 private:
  FramePtr halved_;
  ScratchBuffer scratch_;
};

}  // namespace qrf::ffmpeg
