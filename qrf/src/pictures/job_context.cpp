#include "pictures/job_context.h"

namespace qrf {

JobContext JobContextFor(const TranscodeParams& params, const RecordSettings& records,
                         int decodedWidth, int decodedHeight) {
  JobContext context;
  context.transform = PictureTransformFor(params);
  context.progressStep = params.previewInterval;
  context.geometry = ComputeFrameGeometry(decodedWidth, decodedHeight, params);
  context.records = PrepareRecords(records, context.geometry.outputHeight);
  return context;
}

}  // namespace qrf
