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

// One decoded sample, valid only during the callback.
class MediaSample {
 public:
  virtual HRESULT GetPointer(std::uint8_t** data) = 0;
  virtual std::int32_t GetActualDataLength() = 0;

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
