#include "pictures/job_context.h"

#include <algorithm>

namespace qrf {

JobContext JobContextFor(const TranscodeParams& params, const RecordSettings& records,
                         int decodedWidth, int decodedHeight, const PictureBorders& borders) {
  JobContext context;
  context.transform = PictureTransformFor(params);
  context.progressStep = params.previewInterval;
  context.geometry = ComputeFrameGeometry(decodedWidth, decodedHeight, params, borders);
  // The rate by the chosen box, so that every file of a batch plays the one
  // the host showed before it started; the records by the picture.
  const int height = context.geometry.outputHeight;
  context.records =
      PrepareRecords(records, std::max(height, static_cast<int>(params.targetHeight)), height);
  return context;
}

}  // namespace qrf
