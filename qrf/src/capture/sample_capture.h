// The three process-wide grabber callback objects. They live from load to
// unload and are never freed, so reference counting is a no-op.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "core/media_types.h"
#include "core/result.h"
#include "core/run_state.h"
#include "pictures/image_geometry.h"
#include "pictures/picture_recorder.h"

namespace qrf {

inline constexpr Guid kIID_IUnknown{
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr Guid kIID_ISampleGrabberCB{
    0x0579154A, 0x2B53, 0x4994, {0xB0, 0xD0, 0xE7, 0x73, 0x14, 0x8E, 0xFF, 0x85}};

// QueryInterface, AddRef, Release and BufferCB, shared by all three.
class StaticSampleCallback : public SampleGrabberCallback {
 public:
  HRESULT QueryInterface(const Guid& iid, void** out) final;
  std::uint32_t AddRef() final { return 2; }
  std::uint32_t Release() final { return 1; }
  HRESULT BufferCB(double, std::uint8_t*, std::int32_t) final { return kOk; }

 protected:
  ~StaticSampleCallback() = default;
};

// The job's pictures: PictureRecorder takes each sample.
class VideoCaptureObject final : public StaticSampleCallback, public PictureRecorder {
 public:
  HRESULT SampleCB(double sampleTime, MediaSample* sample) override;
};

class AudioCaptureObject final : public StaticSampleCallback {
 public:
  HRESULT SampleCB(double sampleTime, MediaSample* sample) override;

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

class PreviewCaptureObject final : public StaticSampleCallback {
 public:
  HRESULT SampleCB(double sampleTime, MediaSample* sample) override;

  std::int32_t frameWidth = 0;
  std::int32_t frameHeight = 0;
  // What Preview asks of the next picture, set under ImageLock() before its
  // seek: the picture for its box, and the user's rotation and mirror.
  // Until then each picture is kept whole, as it is delivered.
  FrameGeometry geometry;
  PictureTransform transform;
  // Whether frameImage holds a picture made for `geometry` (turned and
  // fitted) rather than a whole delivered one. Under ImageLock().
  bool fitted = false;
};

extern VideoCaptureObject VideoCapture;
extern AudioCaptureObject AudioCapture;
extern PreviewCaptureObject PreviewCapture;

}  // namespace qrf
