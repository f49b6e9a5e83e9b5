// What PictureRecorder does with each decoded picture during a job: keep those
// inside the window, turn the source's rate into exactly the file's rate
// (SlotSchedule), stack them into records, and report progress.
#include "pictures/picture_recorder.h"

#include <IL/il.h>

#include <algorithm>
#include <mutex>

#include "core/host_messages.h"
#include "pictures/frame_coding.h"
#include "pictures/image_geometry.h"
#include "pictures/image_library.h"

namespace qrf {
namespace {

// Fills the slots up to `due` with frameImage. Caller holds ImageLock().
void FillSlots(PictureRecorder& recorder, std::int64_t due) {
  // A record that stopped the job (no room, no disk) ends the filling too,
  // so a stop is never announced twice.
  while (recorder.slotsFilled < due && recorder.job.run.running()) {
    PlaceFrame(recorder);
    if (recorder.picturesInRecord == recorder.job.records.picturesPerRecord) EncodeRecord(recorder);
  }
}

// Fills every slot that has fallen due by t with the sample's picture,
// transformed once. Caller holds ImageLock().
void TakePicture(PictureRecorder& recorder, double t, const std::uint8_t* pixels) {
  TransformFrame(pixels, recorder.job.geometry, recorder.job.transform, recorder.scratch);
  // A picture lasts past its own time, but no slot from the range's end on
  // is its: the range ends where the next one would start.
  std::int64_t due = recorder.schedule.SlotsDueBy(t);
  while (due > recorder.slotsFilled &&
         recorder.schedule.DueTime(due - 1) >= recorder.job.windowEnd - kDueTolerance) {
    --due;
  }
  FillSlots(recorder, due);
  recorder.lastSampleTime = t;
}

// Slot 0 falls on the range's first picture, or on the range's start where
// the picture held from before it shows a slot or more. Caller holds
// ImageLock().
void StartSchedule(PictureRecorder& recorder, double firstTime) {
  recorder.schedule.Start(
      recorder.schedule.OriginFor(recorder.job.windowStart, firstTime,
                                  recorder.heldBeforeStart != PictureRecorder::HeldPicture::None));
  CreateRecordStrip(recorder);
}

// The sample's picture as the job wants it, or null when it cannot be made.
// Caller holds ImageLock(): the host's hook chose the filter in the image
// library.
std::uint8_t* MakePicture(const PictureRecorder& recorder, MediaSample& sample, bool laterField) {
  const PictureRequest request =
      PictureRequestFor(recorder.job.geometry, recorder.job.transform.rotation,
                        HostScaleFilter(recorder.job.transform), laterField);
  return RequestedPictureBytes(request) == 0 ? nullptr : sample.Picture(request);
}

// The picture the decoder holds from before the range, made at once: the
// sample is gone after the callback, and whether any slot shows it is
// known only when the range's first picture comes.
void MakeHeldPicture(PictureRecorder& recorder, MediaSample& sample) {
  recorder.heldBeforeStart = PictureRecorder::HeldPicture::Arrived;
  std::lock_guard lock(ImageLock());
  const std::uint8_t* pixels = MakePicture(recorder, sample, false);
  if (!pixels) return;
  TransformFrame(pixels, recorder.job.geometry, recorder.job.transform, recorder.scratch);
  recorder.heldBeforeStart = PictureRecorder::HeldPicture::Made;
}

// Posts the percentage of the window passed when it reaches the next multiple
// of previewInterval, with a thumbnail of the current picture.
void ReportProgress(PictureRecorder& recorder) {
  const double span = recorder.job.windowEnd - recorder.job.windowStart;
  if (!recorder.progressEnabled || !(span > 0.0))
    return;  // a window of no length has no percentages
  const double fraction = (recorder.lastSampleTime.load() - recorder.job.windowStart) / span;
  if (!(fraction > 0.0 && fraction <= 1.0)) return;
  int percent = static_cast<int>(fraction * 100.0);
  const int step = std::max(1, recorder.job.progressStep);
  if (percent <= recorder.lastPercent || percent % step != 0) return;

  // The job's last message is the conversion loop's 100.
  percent = std::min(percent, 99);
  platform::HostBitmap thumbnail = 0;
  if (percent % step == 0) {
    std::lock_guard lock(ImageLock());
    ilBindImage(g_images.frameImage);
    thumbnail = BoundImageBitmap(recorder.job.geometry.outputHeight);  // without the padding rows
  }
  PostProgress(recorder.job.hostWindow, percent, thumbnail);
  recorder.lastPercent = percent;
}

}  // namespace

void PictureRecorder::StartJob(const JobContext& context, double pictureInterval) {
  job = context;
  progressEnabled = true;
  picturesInRecord = 0;
  schedule = SlotSchedule(std::max(1, job.records.playRate), pictureInterval);
  slotsFilled = 0;
  lastPictureTime = 0.0;
  pictureSpacing = 0.0;
  heldBeforeStart = HeldPicture::None;
  recordsWritten = 0;
  smoothedRecords = 0;
  lastSampleTime = 0.0;
  lastPercent = 0;
  coder.Reset();
  writeFailed = false;
}

void PictureRecorder::TakeSample(double sampleTime, MediaSample* sample) {
  if (!job.run.running()) return;
  if (sampleTime < job.windowStart && !schedule.started() && sample) {
    lastSampleTime = sampleTime;
    MakeHeldPicture(*this, *sample);
    return;
  }
  if (sampleTime < job.windowStart || sampleTime > job.windowEnd) {
    lastSampleTime = sampleTime;
    return;
  }
  if (schedule.started()) pictureSpacing = sampleTime - lastPictureTime;
  lastPictureTime = sampleTime;

  // Only a due picture is made, so one the schedule skips costs no
  // conversion of its pixels.
  if (sample && (!schedule.started() || schedule.SlotsDueBy(sampleTime) > slotsFilled)) {
    std::lock_guard lock(ImageLock());
    // Slots due before this picture starts hold the last one made: across
    // a gap a player of the source shows the picture before it.
    const std::int64_t held = schedule.SlotsBefore(sampleTime);
    // An interlaced picture shows its second field for the second half of
    // its time: the field shown when its first slot is due.
    const bool laterField =
        schedule.started() && schedule.lead() > 0.0 &&
        schedule.DueTime(std::max(slotsFilled, held)) - sampleTime >= schedule.lead() / 2;
    const std::uint8_t* pixels = MakePicture(*this, *sample, laterField);
    if (!pixels) return;
    if (!schedule.started()) StartSchedule(*this, sampleTime);
    if (videoFile.load()) {
      // Before the range's first picture only the one held from before the
      // range may fill slots.
      const bool first = slotsFilled == 0;
      if (!first || heldBeforeStart == HeldPicture::Made) {
        FillSlots(*this, std::max(held, first ? schedule.SlotsBefore(sampleTime) : 0));
      }
      TakePicture(*this, sampleTime, pixels);
    }
  }
  ReportProgress(*this);
}

void PictureRecorder::FinishSchedule(double soundLength) {
  // A range inside a gap: the picture from before it is shown throughout.
  if (!schedule.started() && heldBeforeStart == HeldPicture::Made && videoFile.load()) {
    std::lock_guard lock(ImageLock());
    StartSchedule(*this, job.windowStart);
    lastPictureTime = job.windowStart;
    FillSlots(*this, 1);
  }
  if (!schedule.started() || slotsFilled == 0 || !videoFile.load()) return;
  // The last picture lasts the stream's picture interval, or without one as
  // long as the one before it did (which pictures the decoder skipped can
  // stretch), within the range. It is held while the sound lasts, as the
  // file plays. Both to the nearest slot: a slot more for a millisecond of
  // either would be a record more.
  const double lasts = schedule.lead() > 0.0 ? schedule.lead() : pictureSpacing;
  const double shownUntil = std::min(lastPictureTime + lasts, job.windowEnd);
  const double halfSlot = 0.5 / schedule.rate();
  std::int64_t due = slotsFilled;
  while (schedule.DueTime(due) + halfSlot < shownUntil) ++due;
  while (schedule.DueTime(due) - schedule.DueTime(0) + halfSlot < soundLength &&
         schedule.DueTime(due) < job.windowEnd - kDueTolerance) {
    ++due;
  }
  // The last record is kept, its empty slots holding the last picture.
  const std::int64_t perRecord = std::max(1, job.records.picturesPerRecord);
  due = (due + perRecord - 1) / perRecord * perRecord;
  std::lock_guard lock(ImageLock());
  FillSlots(*this, due);
}

}  // namespace qrf
