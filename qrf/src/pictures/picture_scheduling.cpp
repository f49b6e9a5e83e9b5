// What PictureRecorder does with each decoded picture during a job: keep those
// inside the window, turn the source's rate into exactly the file's rate
// (PictureSchedule), stack them into records, and report progress.
#include <IL/il.h>

#include <algorithm>
#include <mutex>

#include "core/host_messages.h"
#include "pictures/frame_coding.h"
#include "pictures/image_geometry.h"
#include "pictures/image_library.h"
#include "pictures/picture_recorder.h"

namespace qrf {
namespace {

// Fills the slots up to `due` with frameImage. Caller holds ImageLock().
void FillSlots(PictureRecorder& v, std::int64_t due) {
  // A record that stopped the job (no room, no disk) ends the filling too,
  // so a stop is never announced twice.
  while (v.slotsFilled < due && v.job.run.running()) {
    PlaceFrame(v);
    if (v.picturesInRecord == v.job.records.picturesPerRecord) EncodeRecord(v);
  }
}

// Fills every slot that has fallen due by t with the sample's picture,
// transformed once. Caller holds ImageLock().
void TakePicture(PictureRecorder& v, double t, const std::uint8_t* pixels) {
  TransformFrame(pixels, v.job.geometry, v.job.transform);
  // A picture lasts past its own time, but no slot from the range's end on
  // is its: the range ends where the next one would start.
  std::int64_t due = v.schedule.SlotsDueBy(t);
  while (due > v.slotsFilled && v.schedule.DueTime(due - 1) >= v.job.windowEnd - kDueTolerance) {
    --due;
  }
  FillSlots(v, due);
  v.lastSampleTime = t;
}

// Slot 0 falls on the range's first picture, or on the range's start where
// the picture held from before it shows a slot or more. Caller holds
// ImageLock().
void StartSchedule(PictureRecorder& v, double firstTime) {
  v.schedule.Start(v.schedule.OriginFor(v.job.windowStart, firstTime,
                                        v.heldBeforeStart != PictureRecorder::HeldPicture::None));
  CreateRecordStrip(v);
}

// The sample's picture as the job wants it, or null when it cannot be made.
// Caller holds ImageLock(): the host's hook chose the filter in the image
// library.
std::uint8_t* MakePicture(const PictureRecorder& v, MediaSample& sample, bool laterField) {
  const PictureRequest request = PictureRequestFor(v.job.geometry, v.job.transform.rotation,
                                                   HostScaleFilter(v.job.transform), laterField);
  return RequestedPictureBytes(request) == 0 ? nullptr : sample.Picture(request);
}

// The picture the decoder holds from before the range, made at once: the
// sample is gone after the callback, and whether any slot shows it is
// known only when the range's first picture comes.
void MakeHeldPicture(PictureRecorder& v, MediaSample& sample) {
  v.heldBeforeStart = PictureRecorder::HeldPicture::Arrived;
  std::lock_guard lock(ImageLock());
  const std::uint8_t* pixels = MakePicture(v, sample, false);
  if (!pixels) return;
  TransformFrame(pixels, v.job.geometry, v.job.transform);
  v.heldBeforeStart = PictureRecorder::HeldPicture::Made;
}

// Posts the percentage of the window passed when it reaches the next multiple
// of previewInterval, with a thumbnail of the current picture.
void ReportProgress(PictureRecorder& v) {
  const double span = v.job.windowEnd - v.job.windowStart;
  if (!v.progressEnabled || !(span > 0.0)) return;  // a window of no length has no percentages
  const double fraction = (v.lastSampleTime.load() - v.job.windowStart) / span;
  if (!(fraction > 0.0 && fraction <= 1.0)) return;
  int percent = static_cast<int>(fraction * 100.0);
  const int step = std::max(1, v.job.progressStep);
  if (percent <= v.lastPercent || percent % step != 0) return;

  // The job's last message is the conversion loop's 100.
  percent = std::min(percent, 99);
  platform::HostBitmap thumbnail = 0;
  if (percent % step == 0) {
    std::lock_guard lock(ImageLock());
    ilBindImage(g_images.frameImage);
    thumbnail = BoundImageBitmap(v.job.geometry.outputHeight);  // without the padding rows
  }
  PostProgress(v.job.hostWindow, percent, thumbnail);
  v.lastPercent = percent;
}

}  // namespace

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
