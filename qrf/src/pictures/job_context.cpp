#include "pictures/job_context.h"

#include <algorithm>

namespace qrf {

JobContext JobContextFor(const TranscodeParams& params, const RecordSettings& records,
                         int decodedWidth, int decodedHeight) {
  JobContext context;
  context.transform = PictureTransformFor(params);
  context.progressStep = params.previewInterval;
  context.geometry = ComputeFrameGeometry(decodedWidth, decodedHeight, params);
  // Grouped by the chosen box, not by each source's picture: every file of a
  // batch then plays the rate the host showed before it started.
  context.records = PrepareRecords(
      records, std::max(context.geometry.outputHeight, static_cast<int>(params.targetHeight)));
  return context;
}

}  // namespace qrf
