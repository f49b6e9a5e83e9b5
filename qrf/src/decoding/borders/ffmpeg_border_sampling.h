// Key pictures of a video stream decoded one by one, each on its own, and
// measured for black borders.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "core/media_types.h"
#include "decoding/borders/border_detection.h"
#include "decoding/conversion/ffmpeg_scratch.h"
#include "decoding/ffmpeg_handles.h"

namespace qrf::ffmpeg {

class BorderSampling {
 public:
  // A decoder of its own for `stream`, so the stream's lane keeps its state.
  explicit BorderSampling(const AVStream& stream);

  // Decodes the key picture in `packet` alone and measures it; a packet
  // already measured (the same key picture met from another seek), one that
  // gives no picture, or one of another size than the first is passed over.
  void Measure(const AVPacket& packet);
  // In the decoded pictures' own stored pixels; none when nothing lit was
  // measured.
  PictureBorders Agreed() const;
  int StoredWidth() const { return width_; }
  int StoredHeight() const { return height_; }

 private:
  bool DecodeAlone(const AVPacket& packet);

  CodecPtr decoder_;
  FramePtr frame_;
  ScalerPtr scaler_;
  ScratchBuffer rgb_;
  std::vector<BorderMeasure> measures_;
  std::set<std::int64_t> measured_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace qrf::ffmpeg
