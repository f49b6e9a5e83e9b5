#include "capture/sample_capture.h"

#include <memory>
#include <mutex>

#include "pictures/image_library.h"

namespace qrf {

VideoCaptureObject VideoCapture;
AudioCaptureObject AudioCapture;
PreviewCaptureObject PreviewCapture;

void VideoCaptureObject::SampleCB(double sampleTime, MediaSample* sample) {
  TakeSample(sampleTime, sample);
}

void AudioCaptureObject::SampleCB(double sampleTime, MediaSample* sample) {
  std::FILE* file = audioFile.load();
  if (!file || !run.running()) return;
  // Samples past the window still move it: the conversion loop sees from it
  // that the sound has passed the stop position.
  lastSampleTime.store(sampleTime);
  if (sampleTime < windowStart || sampleTime > windowEnd) return;
  if (!sample) return;
  const std::span<const std::uint8_t> bytes = sample->Bytes();
  if (bytes.empty()) return;
  // Flushed at once, so a full disk shows here and not only when the loop
  // closes the file.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) {
    // The job then fails rather than ending with a short file.
    writeFailed.store(true);
    run.RequestStop();
    return;
  }
  capturedBytes += static_cast<std::int64_t>(bytes.size());
}

void PreviewCaptureObject::SampleCB(double, MediaSample* sample) {
  if (!sample) return;
  // A picture that cannot be kept leaves the previous one.
  std::unique_ptr<KeptPicture> kept = sample->Keep();
  if (!kept) return;
  std::lock_guard lock(ImageLock());
  // The one it replaces is freed once the lock is let go.
  picture.swap(kept);
}

void PreviewCaptureObject::Forget() {
  std::lock_guard lock(ImageLock());
  picture.reset();
}

}  // namespace qrf
