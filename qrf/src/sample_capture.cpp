#include "sample_capture.h"

#include <IL/il.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "library_state.h"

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

HRESULT AudioCaptureObject::SampleCB(double sampleTime, MediaSample* sample) {
  std::FILE* file = audioFile.load();
  if (!file || g_runState.load() != Running) return kOk;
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
    RequestStop();
    return kOk;
  }
  capturedBytes += length;
  return kOk;
}

HRESULT PreviewCaptureObject::SampleCB(double, MediaSample* sample) {
  std::uint8_t* data = nullptr;
  if (!sample || Failed(sample->GetPointer(&data)) || !data) return kOk;
  if (frameWidth <= 0 || frameHeight <= 0) return kOk;
  const auto rowBytes = static_cast<std::size_t>(frameWidth) * 3;
  const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
  if (static_cast<std::size_t>(sample->GetActualDataLength()) < stride * frameHeight) return kOk;

  std::lock_guard lock(ImageLock());
  if (!g_images.initialised) return kOk;
  // The image library takes rows without the 4-byte padding, in their stored
  // (bottom-up) order, which is its own lower-left origin.
  static std::vector<std::uint8_t> packed;  // the image lock serialises every use
  packed.resize(rowBytes * frameHeight);
  for (std::size_t row = 0; row < static_cast<std::size_t>(frameHeight); ++row) {
    std::copy_n(data + stride * row, rowBytes, packed.data() + rowBytes * row);
  }
  ilResetWrite();
  ilBindImage(g_images.frameImage);
  ilTexImage(frameWidth, frameHeight, 1, 3, IL_BGR, IL_UNSIGNED_BYTE, packed.data());
  return kOk;
}

}  // namespace qrf
