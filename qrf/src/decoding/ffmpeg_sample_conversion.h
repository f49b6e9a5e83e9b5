// Decoded frames into the grabbers' formats: pictures as bottom-up 24-bit
// B,G,R rows padded to 4 bytes, sound as interleaved signed 16-bit PCM.
#pragma once

#include <cstdint>
#include <vector>

#include "decoding/decoding_graph.h"
#include "decoding/ffmpeg_handles.h"
#include "decoding/ffmpeg_scratch.h"

namespace qrf::ffmpeg {

class SampleConverter {
 public:
  virtual ~SampleConverter() = default;
  // False when the frame cannot be converted; its sample has no data then.
  virtual bool Convert(const AVFrame& frame, std::vector<std::uint8_t>* out) = 0;
  // `length` (100-ns units) of silence as Convert gives sound; false where
  // silence means nothing (pictures).
  virtual bool Silence(std::int64_t /*length*/, std::vector<std::uint8_t>* /*out*/) {
    return false;
  }
};

// How a player turns the stored pictures to show them, to the nearest
// quarter turn: a turned picture's stored rows become its columns, and the
// reversals run the stored columns or rows the other way (a mirror, or with
// the turn, its direction).
struct PictureTurn {
  bool turned = false;
  bool reverseColumns = false;
  bool reverseRows = false;
};

// Every picture comes out at the connected size, whatever size, pixel
// format or pixel aspect the decoder gives it: scaled to width x height (the
// displayed size before the turn), in its own colours, then turned while it
// is copied into the sample.
class PictureConverter final : public SampleConverter {
 public:
  PictureConverter(int width, int height, PictureTurn turn = {});
  bool Convert(const AVFrame& frame, std::vector<std::uint8_t>* out) override;
  VideoMediaType MediaType() const;

 private:
  const int width_;
  const int height_;
  const PictureTurn turn_;
  ScalerPtr scaler_;
  // Rows aligned for swscale, each with slack behind it.
  const int scratchStride_;
  ScratchBuffer scratch_;
};

// The source's own rate, and its channels up to two (more are mixed down to
// stereo); otherwise only the sample format changes (a mid-stream change of
// rate or layout is converted back to the first).
class SoundConverter final : public SampleConverter {
 public:
  SoundConverter(const AVChannelLayout& layout, int sampleRate);
  ~SoundConverter() override;
  bool Convert(const AVFrame& frame, std::vector<std::uint8_t>* out) override;
  bool Silence(std::int64_t length, std::vector<std::uint8_t>* out) override;
  AudioMediaType MediaType() const;

 private:
  bool Prepare(const AVFrame& frame);

  AVChannelLayout layout_{};
  const int sampleRate_;
  ResamplerPtr resampler_;
  AVChannelLayout inputLayout_{};
  int inputFormat_ = -1;
  int inputRate_ = 0;
  ScratchBuffer scratch_;
};

}  // namespace qrf::ffmpeg
