// One field of an interlaced frame made into a whole progressive frame by
// FFmpeg's edge-slope-tracing deinterlacer: the field's rows are kept and
// the other field's rows interpolated along the edges they cross. It needs
// no neighbouring frames, so it works for a decoder that skips the
// pictures no slot wants.
#pragma once

#include <cstdint>

#include "decoding/conversion/ffmpeg_filter_library.h"
#include "decoding/ffmpeg_handles.h"

namespace qrf::ffmpeg {

class FieldDeinterlacer {
 public:
  // The progressive frame of `frame`'s top field (or of its bottom field),
  // valid until the next call. Null where the filter cannot make it; a
  // graph that failed is not built again for the same size and pixel
  // format, so those frames cost nothing more than the first.
  const AVFrame* Deinterlace(const AVFrame& frame, bool topField);

 private:
  struct GraphKey {
    int width = 0;
    int height = 0;
    int format = AV_PIX_FMT_NONE;
    bool operator==(const GraphKey&) const = default;
  };

  bool Build();
  bool Filter(const AVFrame& frame, bool topField);
  void Drop();

  GraphKey key_;
  FilterGraphPtr graph_;
  // Both belong to graph_.
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  FramePtr spacer_;
  FramePtr field_;
  std::int64_t nextPts_ = 0;
};

}  // namespace qrf::ffmpeg
