// The three process-wide grabber callback objects. They live from load to
// unload and are never freed, so reference counting is a no-op.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "core/picture_schedule.h"
#include "core/media_types.h"
#include "pictures/frame_coding.h"
#include "pictures/image_geometry.h"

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

// What a job fixes for VideoCapture before the graph runs.
struct VideoJobSettings {
  FrameGeometry geometry;
  RecordLayout records;
  double windowStart = 0.0;  // seconds
  double windowEnd = 0.0;
  // How many records the range should give, for the share of them that
  // may be smoothed to fit; at least 1.
  std::int64_t expectedRecords = 1;
};

class VideoCaptureObject final : public StaticSampleCallback {
 public:
  HRESULT SampleCB(double sampleTime, MediaSample* sample) override;

  // Takes the job's settings and starts its schedule, counters and quality
  // search afresh. Before the graph runs.
  void StartJob(const VideoJobSettings& settings);
  // Once the run has ended: the last picture also fills the slots due
  // while it is shown, so the pictures last as long as the range's sound.
  void FinishSchedule();

  VideoJobSettings job;

  // What changes from picture to picture and record to record.
  PictureSchedule schedule;
  std::int64_t slotsFilled = 0;
  // The last picture inside the window, and how long the one before it
  // lasted: the last one is taken to last as long.
  double lastPictureTime = 0.0;
  double pictureSpacing = 0.0;
  std::atomic<double> lastSampleTime{0.0};
  std::atomic<std::FILE*> videoFile{nullptr};
  // Records written whole to ".video": the file plays all of them.
  std::atomic<std::int32_t> recordsWritten{0};
  // Records that fitted only once smoothed.
  std::atomic<std::int32_t> smoothedRecords{0};
  std::int32_t picturesInRecord = 0;
  std::int32_t chosenQuality = 0;
  std::int32_t highQuality = 0;
  std::int32_t lowQuality = 0;
  std::int32_t highSize = 0;
  std::int32_t lowSize = 0;
  std::int32_t lastPercent = 0;
  bool progressEnabled = false;
  // Set when writing ".video" failed; the job then fails instead of stopping.
  std::atomic<bool> writeFailed{false};
};

class AudioCaptureObject final : public StaticSampleCallback {
 public:
  HRESULT SampleCB(double sampleTime, MediaSample* sample) override;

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
};

extern VideoCaptureObject VideoCapture;
extern AudioCaptureObject AudioCapture;
extern PreviewCaptureObject PreviewCapture;

}  // namespace qrf
