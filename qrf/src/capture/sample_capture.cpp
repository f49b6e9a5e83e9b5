#include "capture/sample_capture.h"

#include <IL/il.h>

#include <mutex>

#include "pictures/image_geometry.h"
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
  std::lock_guard lock(ImageLock());
  if (!g_images.initialised) return;
  ilResetWrite();
  // The preview's picture is one of the job's pictures: one pass from the
  // decoded frame, with a fixed filter since no job's hook applies.
  const PictureRequest request =
      PictureRequestFor(geometry, transform.rotation, ScaleFilter::Linear);
  std::uint8_t* pixels = RequestedPictureBytes(request) > 0 ? sample->Picture(request) : nullptr;
  if (pixels) {
    TransformFrame(pixels, geometry, transform, scratch);
    fitted = true;
    return;
  }
  // A picture that cannot be made so is kept whole; Preview then fits it.
  if (frameWidth <= 0 || frameHeight <= 0) return;
  const std::span<std::uint8_t> bytes = sample->Bytes();
  if (bytes.size() < DecodedStride(frameWidth) * static_cast<std::size_t>(frameHeight)) return;
  ilBindImage(g_images.frameImage);
  LoadDecodedPicture(bytes.data(), frameWidth, frameHeight, scratch);
  fitted = false;
}

}  // namespace qrf
