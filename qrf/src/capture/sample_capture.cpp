#include "capture/sample_capture.h"

#include <IL/il.h>

#include <mutex>

#include "pictures/image_geometry.h"
#include "pictures/image_library.h"

namespace qrf {

VideoCaptureObject VideoCapture;
AudioCaptureObject AudioCapture;
PreviewCaptureObject PreviewCapture;

HRESULT StaticSampleCallback::QueryInterface(const Guid& iid, void** out) {
  if (!out) return kPointer;
  if (iid == kIID_ISampleGrabberCB || iid == kIID_IUnknown) {
    // The objects are never freed, so no reference is counted.
    *out = static_cast<SampleGrabberCallback*>(this);
    return kOk;
  }
  *out = nullptr;
  return kNoInterface;
}

HRESULT VideoCaptureObject::SampleCB(double sampleTime, MediaSample* sample) {
  return TakeSample(sampleTime, sample);
}

HRESULT AudioCaptureObject::SampleCB(double sampleTime, MediaSample* sample) {
  std::FILE* file = audioFile.load();
  if (!file || !run.running()) return kOk;
  // Samples past the window still move it: the conversion loop sees from it
  // that the sound has passed the stop position.
  lastSampleTime.store(sampleTime);
  if (sampleTime < windowStart || sampleTime > windowEnd) return kOk;
  std::uint8_t* data = nullptr;
  if (!sample || Failed(sample->GetPointer(&data)) || !data) return kOk;
  const std::int32_t length = sample->GetActualDataLength();
  if (length <= 0) return kOk;
  // Flushed at once, so a full disk shows here and not only when the loop
  // closes the file.
  if (std::fwrite(data, 1, static_cast<std::size_t>(length), file) !=
          static_cast<std::size_t>(length) ||
      std::fflush(file) != 0) {
    // The job then fails rather than ending with a short file.
    writeFailed.store(true);
    run.RequestStop();
    return kOk;
  }
  capturedBytes += length;
  return kOk;
}

HRESULT PreviewCaptureObject::SampleCB(double, MediaSample* sample) {
  if (!sample) return kOk;
  std::lock_guard lock(ImageLock());
  if (!g_images.initialised) return kOk;
  ilResetWrite();
  // The preview's picture is one of the job's pictures: one pass from the
  // decoded frame, with a fixed filter since no job's hook applies.
  const PictureRequest request =
      PictureRequestFor(geometry, transform.rotation, ScaleFilter::Linear);
  std::uint8_t* pixels = nullptr;
  if (RequestedPictureBytes(request) > 0 && !Failed(sample->GetPicture(request, &pixels)) &&
      pixels) {
    TransformFrame(pixels, geometry, transform);
    fitted = true;
    return kOk;
  }
  // A picture that cannot be made so is kept whole; Preview then fits it.
  std::uint8_t* data = nullptr;
  if (Failed(sample->GetPointer(&data)) || !data) return kOk;
  if (frameWidth <= 0 || frameHeight <= 0) return kOk;
  if (static_cast<std::size_t>(sample->GetActualDataLength()) <
      DecodedStride(frameWidth) * static_cast<std::size_t>(frameHeight)) {
    return kOk;
  }
  ilBindImage(g_images.frameImage);
  LoadDecodedPicture(data, frameWidth, frameHeight);
  fitted = false;
  return kOk;
}

}  // namespace qrf
