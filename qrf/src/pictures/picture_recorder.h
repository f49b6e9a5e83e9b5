// A job's pictures from the decoded samples to the records of ".video":
// the schedule at the file's play rate, the strip, the quality search and
// the progress posts. Everything it needs of the job is in its JobContext.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "core/media_types.h"
#include "core/slot_schedule.h"
#include "pictures/frame_coding.h"
#include "pictures/image_geometry.h"
#include "pictures/job_context.h"

namespace qrf {

struct PictureRecorder {
  // Takes the job's context and starts its schedule (the source's pictures
  // `pictureInterval` seconds apart, 0 when unknown), counters and quality
  // search (trial count included) afresh. Before the graph runs.
  void StartJob(const JobContext& context, double pictureInterval = 0.0);
  // One decoded picture of the graph's video stream.
  void TakeSample(double sampleTime, MediaSample* sample);
  // Once the run has ended: the last picture also fills the slots due
  // while it is shown and while the sound lasts (soundLength seconds of the
  // file), and the last record's empty slots.
  void FinishSchedule(double soundLength = 0.0);

  JobContext job;

  // What changes from picture to picture and record to record.
  SlotSchedule schedule;
  std::int64_t slotsFilled = 0;
  // The last picture inside the window, and how long the one before it
  // lasted: without the stream's interval the last one is taken to last as
  // long.
  double lastPictureTime = 0.0;
  double pictureSpacing = 0.0;
  // The picture shown when the range starts, which began before it: the
  // decoder hands it over before the range's first. Made, it stays in
  // frameImage until the first picture of the range is made.
  enum class HeldPicture { None, Arrived, Made };
  HeldPicture heldBeforeStart = HeldPicture::None;
  std::atomic<double> lastSampleTime{0.0};
  std::atomic<std::FILE*> videoFile{nullptr};
  // Records written whole to ".video": the file plays all of them.
  std::atomic<std::int32_t> recordsWritten{0};
  // Records that fitted only once smoothed.
  std::atomic<std::int32_t> smoothedRecords{0};
  std::int32_t picturesInRecord = 0;
  FrameCoder coder;
  PictureScratch scratch;
  std::int32_t lastPercent = 0;
  bool progressEnabled = false;
  // Set when writing ".video" failed; the job then fails instead of stopping.
  std::atomic<bool> writeFailed{false};
};

}  // namespace qrf
