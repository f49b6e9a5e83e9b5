// What a job fixes for its pictures before the graph runs. The job hands
// it in, so nothing below job/ reads the exports' process-wide state.
#pragma once

#include <cstdint>

#include "container/container.h"
#include "core/run_state.h"
#include "pictures/frame_coding.h"
#include "pictures/image_geometry.h"
#include "platform/host_window.h"

namespace qrf {

struct JobContext {
  RunFlag run;
  // Where progress and failures are posted.
  platform::HostWindow hostWindow = 0;
  PictureTransform transform;
  // Percent of the range between two progress posts; below 1 counts as 1.
  int progressStep = 1;
  FrameGeometry geometry;
  RecordLayout records;
  // What the header's fields hold: a record beyond them fails the job.
  FieldLimits fieldLimits;
  double windowStart = 0.0;  // seconds
  double windowEnd = 0.0;
  // How many records the range should give, for the share of them that
  // may be smoothed to fit; at least 1.
  std::int64_t expectedRecords = 1;
};

// The context of pictures decoded at decodedWidth x decodedHeight less
// `borders`, as the block's choices and the record settings make them; its
// run flag, host window, time window and expected records are the caller's
// to set.
JobContext JobContextFor(const TranscodeParams& params, const RecordSettings& records,
                         int decodedWidth, int decodedHeight, const PictureBorders& borders = {});

}  // namespace qrf
