// Record strips and the JPEG quality search that fills each record.
#pragma once

#include <cstdint>

#include "qrf/qrf.h"

namespace qrf {

// The block's values that decide a job's records, in the library's units.
struct RecordSettings {
  int frameRate = 0;
  std::int32_t graphicRate = 0;  // bytes per second
  bool graphicOptimizer = false;
  int compressionAccuracy = 0;  // percent
};

// The block's KB per second become bytes per second, saturated: a rate
// beyond 32 bits then fails the job as a record too large for its field
// instead of wrapping into a small one.
RecordSettings RecordSettingsFor(const TranscodeParams& params);

// How a job's pictures go into records, fixed for the job.
struct RecordLayout {
  double pictureInterval = 0.0;  // seconds between slots
  std::int32_t picturesPerRecord = 0;
  std::int32_t recordSize = 0;  // bytes: 3-byte length field plus JPEG space
  double recordFraction = 0.0;  // one record's share of a second
  double accuracy = 0.0;        // lowest accepted JPEG size, as a share of the space
};

// The records of a job whose pictures are outputHeight rows high. A
// frameRate below 1 counts as 1 and above 255 as 255 (the header holds 8
// bits); pictureInterval matches it.
RecordLayout PrepareRecords(const RecordSettings& settings, int outputHeight);

// Allocates recordImage's pixels for the job's strip. Caller holds ImageLock().
void CreateRecordStrip();

// Copies frameImage, all paddedHeight rows, into the next slot of recordImage.
// Caller holds ImageLock().
void PlaceFrame();

// Codes the full strip and appends one record to ".video". Caller holds
// ImageLock().
void EncodeRecord();

// Trial encodes of the quality search since the job's PrepareRecords.
int TrialEncodesThisJob();

}  // namespace qrf
