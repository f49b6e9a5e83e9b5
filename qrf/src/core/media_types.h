// What decoded samples look like to every folder that handles them: the
// grabber callback interface, the sample, and the video and audio formats.
#pragma once

#include <cstdint>

#include "core/result.h"

namespace qrf {

struct Guid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
  friend bool operator==(const Guid&, const Guid&) = default;
};

// The kinds of scaling filter a host can choose for a job's pictures.
enum class ScaleFilter { Nearest, Linear, Box, BSpline, Bell, Lanczos3, Mitchell };

// How a job wants a picture: the centred region of the picture as the
// grabber shows it (its connected size) scaled to width x height, both in
// that orientation, as bottom-up B,G,R rows padded to 4 bytes.
struct PictureRequest {
  std::int32_t regionWidth = 0;
  std::int32_t regionHeight = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  ScaleFilter filter = ScaleFilter::Linear;
  // Of an interlaced picture, the field shown second rather than the first:
  // the slot falls in the second half of the picture's time.
  bool laterField = false;
};

// One decoded sample, valid only during the callback.
class MediaSample {
 public:
  virtual HRESULT GetPointer(std::uint8_t** data) = 0;
  virtual std::int32_t GetActualDataLength() = 0;
  // A picture sample made straight from the decoded picture in one pass,
  // request.width x request.height; kFail for sound or a picture that
  // cannot be made so.
  virtual HRESULT GetPicture(const PictureRequest& /*request*/, std::uint8_t** data) {
    if (data) *data = nullptr;
    return kFail;
  }

 protected:
  ~MediaSample() = default;
};

// The grabber callback interface, methods in slot order.
class SampleGrabberCallback {
 public:
  virtual HRESULT QueryInterface(const Guid& iid, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;
  virtual HRESULT SampleCB(double sampleTime, MediaSample* sample) = 0;
  virtual HRESULT BufferCB(double sampleTime, std::uint8_t* buffer, std::int32_t length) = 0;

 protected:
  ~SampleGrabberCallback() = default;
};

// Bitmap header values of the video grabber's connection: 24-bit B,G,R,
// rows bottom-up (positive height), rows padded to 4 bytes.
struct VideoMediaType {
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
};

// The five values after the format tag of the audio grabber's PCM format,
// in their stored order (14 bytes little-endian).
struct AudioMediaType {
  std::uint16_t nChannels = 0;
  std::uint32_t nSamplesPerSec = 0;
  std::uint32_t nAvgBytesPerSec = 0;
  std::uint16_t nBlockAlign = 0;
  std::uint16_t wBitsPerSample = 0;
};

// Interleaved signed 16-bit PCM, the only format the audio grabber takes.
inline AudioMediaType Pcm16Type(std::uint16_t channels, std::uint32_t sampleRate) {
  const auto blockAlign = static_cast<std::uint16_t>(channels * 2);
  return {channels, sampleRate, sampleRate * blockAlign, blockAlign, 16};
}

}  // namespace qrf
