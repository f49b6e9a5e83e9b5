// Record strips and the JPEG quality search that fills each record.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "qrf/qrf.h"

namespace qrf {

struct PictureRecorder;

// The JPEG side of a job's records: the quality search, whose state carries
// from record to record (each search starts at the quality the last record
// kept and places its trials by how much the JPEG grew from one quality to
// the next so far), and the bytes of its trials.
struct FrameCoder {
  // A new job's search, before its first record.
  void Reset();

  std::int32_t chosenQuality = 0;
  std::int32_t highQuality = 0;
  std::int32_t lowQuality = 0;
  std::int32_t highSize = 0;
  std::int32_t lowSize = 0;
  double qualityStepGrowth = 0.0;
  // The last trial's JPEG: the search ends on a trial at the chosen
  // quality, so the record takes its bytes rather than encoding again.
  std::int32_t jpegSize = 0;
  std::vector<std::uint8_t> jpeg;
  // The highest quality known to fit, while the climb tries one above it.
  std::vector<std::uint8_t> fittingJpeg;
  // Trial encodes since Reset, read by tests and benchmarks after a job.
  std::atomic<int> trialEncodes{0};
};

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
  // Pictures a second as the file is played (records a second x
  // picturesPerRecord, at most frameRate): the pictures are taken at this
  // rate too, so that they show the source at the time they are played.
  int playRate = 0;
  int recordsPerSecond = 0;
  std::int32_t picturesPerRecord = 0;
  std::int32_t recordSize = 0;  // bytes: 3-byte length field plus JPEG space
  double accuracy = 0.0;        // lowest accepted JPEG size, as a share of the space
};

// The records of a job whose box is boxHeight rows high and whose pictures
// are `height` rows high.
RecordLayout PrepareRecords(const RecordSettings& settings, int boxHeight, int height);

// Allocates recordImage's pixels for the job's strip. Caller holds ImageLock().
void CreateRecordStrip(const PictureRecorder& recorder);

// Copies frameImage, all paddedHeight rows, into the next slot of recordImage
// and counts the slot filled. Caller holds ImageLock().
void PlaceFrame(PictureRecorder& recorder);

// Codes the full strip and appends one record to ".video". A strip that does
// not fit even at the lowest quality (noise, static) is smoothed step by step
// until it does; the job fails as too low a rate when that does not help or
// when most records of the range needed it.
// Caller holds ImageLock().
void EncodeRecord(PictureRecorder& recorder);

// Whether `smoothed` records are too many for a file of `records`: over
// half. A file mostly smoothed shows mostly blur, and a larger room or a
// lower rate would show it; a few seconds of static in a clip are not worth
// failing it for.
constexpr bool TooManySmoothed(std::int64_t smoothed, std::int64_t records) {
  return smoothed * 2 > records;
}

}  // namespace qrf
