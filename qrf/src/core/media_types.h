// What decoded samples look like to every folder that handles them: the
// grabber callback interface, the sample, and the video and audio formats.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace qrf {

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

// A decoded picture kept past its sample's callback, to be made again for
// any request. It draws on its source's conversion, so it goes before the
// source closes.
class KeptPicture {
 public:
  virtual ~KeptPicture() = default;
  // As MediaSample::Picture; the bytes stay until the next call.
  virtual std::uint8_t* Picture(const PictureRequest& request) = 0;
};

// One decoded sample, valid only during the callback.
class MediaSample {
 public:
  // The sample as delivered; empty when it cannot be had.
  virtual std::span<std::uint8_t> Bytes() = 0;
  // A picture sample made straight from the decoded picture in one pass,
  // request.width x request.height; null for sound or a picture that cannot
  // be made so.
  virtual std::uint8_t* Picture(const PictureRequest& /*request*/) { return nullptr; }
  // The decoded picture, kept after the callback; null for sound or a
  // picture that cannot be kept.
  virtual std::unique_ptr<KeptPicture> Keep() { return nullptr; }

 protected:
  ~MediaSample() = default;
};

// What a grabber calls with each sample, on the graph's threads.
class SampleGrabberCallback {
 public:
  virtual void SampleCB(double sampleTime, MediaSample* sample) = 0;

 protected:
  ~SampleGrabberCallback() = default;
};

// The video grabber's pictures: 24-bit B,G,R, rows bottom-up, padded to 4
// bytes.
struct PictureFormat {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The audio grabber's PCM format, as the WAV format chunk stores it after
// its format tag.
struct PcmFormat {
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t bytesPerSecond = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
};

// Interleaved signed 16-bit PCM, the only format the audio grabber takes.
inline PcmFormat Pcm16Format(std::uint16_t channels, std::uint32_t sampleRate) {
  const auto blockAlign = static_cast<std::uint16_t>(channels * 2);
  return {channels, sampleRate, sampleRate * blockAlign, blockAlign, 16};
}

}  // namespace qrf
