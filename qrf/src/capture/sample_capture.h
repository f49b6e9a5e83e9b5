// The three process-wide grabber callback objects. They live from load to
// unload, so the graph's pointers to them never dangle.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/media_types.h"
#include "core/run_state.h"
#include "pictures/image_geometry.h"
#include "pictures/picture_recorder.h"

namespace qrf {

// The job's pictures: PictureRecorder takes each sample.
class VideoCaptureObject final : public SampleGrabberCallback, public PictureRecorder {
 public:
  void SampleCB(double sampleTime, MediaSample* sample) override;
};

class AudioCaptureObject final : public SampleGrabberCallback {
 public:
  void SampleCB(double sampleTime, MediaSample* sample) override;

  // The job's, handed in before its run.
  RunFlag run;
  std::atomic<std::FILE*> audioFile{nullptr};
  // 64 bits so a long job is noticed rather than wrapped; ".audio" holds 32.
  std::atomic<std::int64_t> capturedBytes{0};
  std::atomic<double> lastSampleTime{0.0};
  double windowStart = 0.0;
  double windowEnd = 0.0;
  // Set when appending to ".audio" failed; the job then fails instead of stopping.
  std::atomic<bool> writeFailed{false};
};

class PreviewCaptureObject final : public SampleGrabberCallback {
 public:
  void SampleCB(double sampleTime, MediaSample* sample) override;
  // Lets go of the kept picture: it is made by its source's conversion,
  // which closes with the source.
  void Forget();

  std::int32_t frameWidth = 0;
  std::int32_t frameHeight = 0;
  // The last picture delivered, kept so that Preview makes it for whatever
  // box, rotation and mirror it is asked, whether or not a new one comes.
  // Under ImageLock().
  std::unique_ptr<KeptPicture> picture;
  // Used by Preview, under ImageLock().
  PictureScratch scratch;
};

extern VideoCaptureObject VideoCapture;
extern AudioCaptureObject AudioCapture;
extern PreviewCaptureObject PreviewCapture;

}  // namespace qrf
