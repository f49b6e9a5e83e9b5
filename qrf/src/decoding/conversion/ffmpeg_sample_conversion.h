// Decoded frames into the grabbers' formats: pictures as bottom-up 24-bit
// B,G,R rows padded to 4 bytes, sound as interleaved signed 16-bit PCM.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/picture_turn.h"
#include "decoding/conversion/ffmpeg_field_deinterlacer.h"
#include "decoding/conversion/ffmpeg_scratch.h"
#include "decoding/conversion/picture_halving.h"
#include "decoding/decoding_graph.h"
#include "decoding/ffmpeg_handles.h"
#include "decoding/shortcuts/decoder_shortcuts.h"

namespace qrf::ffmpeg {

class SampleConverter {
 public:
  virtual ~SampleConverter() = default;
  // False when the frame cannot be converted; its sample has no data then.
  virtual bool Convert(const AVFrame& frame, std::vector<std::uint8_t>* out) = 0;
  // The frame made as a job asks for its pictures; false where that means
  // nothing (sound) or the frame cannot be made so.
  virtual bool Render(const AVFrame& /*frame*/, const PictureRequest& /*request*/,
                      std::vector<std::uint8_t>* /*out*/) {
    return false;
  }
  // `length` (100-ns units) of silence as Convert gives sound; false where
  // silence means nothing (pictures).
  virtual bool Silence(std::int64_t /*length*/, std::vector<std::uint8_t>* /*out*/) {
    return false;
  }
};

// Converts the frame only when the callback first asks for its bytes, so a
// sample the callback passes over (a picture the schedule skips, sound
// outside the window) costs no conversion.
class FrameSample final : public MediaSample {
 public:
  FrameSample(const AVFrame& frame, SampleConverter& converter, std::vector<std::uint8_t>& bytes)
      : frame_(frame), converter_(converter), bytes_(bytes) {}
  std::span<std::uint8_t> Bytes() override;
  // Made anew for each call: the request decides the bytes.
  std::uint8_t* Picture(const PictureRequest& request) override;
  // A new reference to the frame: its buffers stay while it is kept, even
  // past the decoder's pool.
  std::unique_ptr<KeptPicture> Keep() override;

 private:
  bool Converted();

  const AVFrame& frame_;
  SampleConverter& converter_;
  std::vector<std::uint8_t>& bytes_;
  std::optional<bool> converted_;
};

// Every picture is made by Render in one pass, whatever size, pixel format
// or pixel aspect the decoder gives it: the requested region is cut from the
// decoded picture, scaled straight to the requested size (width x height is
// the displayed size before the turn) with a filter that low-passes as it
// shrinks, in its own colours, and turned while it is copied into the
// sample; Convert asks for the whole picture at the connected size. An
// interlaced picture is taken from the field shown at the slot's time, so
// nothing that moves combs: as it is where the output is no taller than a
// field, made whole by the deinterlacer where it is taller.
class PictureConverter final : public SampleConverter {
 public:
  // Scratch memory comes from `allocator`.
  PictureConverter(int width, int height, PictureTurn turn = {}, bool interlacedStream = false,
                   const ScratchAllocator& allocator = FfmpegScratchAllocator());
  bool Convert(const AVFrame& frame, std::vector<std::uint8_t>* out) override;
  bool Render(const AVFrame& frame, const PictureRequest& request,
              std::vector<std::uint8_t>* out) override;
  PictureFormat Format() const;
  // How much the request's picture shrinks a decoded picture of the given
  // stored size.
  PictureShrink ShrinkOf(const PictureRequest& request, int storedWidth, int storedHeight) const;
  // The decoder gives pictures 2^lowres times smaller than they are stored.
  void DecodedSmaller(int lowres) { lowres_ = lowres; }
  // A job's progressive planar YUV pictures are averaged 2 x 2 before they
  // are scaled.
  void HalveFirst(bool halve) { halveFirst_ = halve; }

 private:
  // The request in stored pixels' orientation: before the turn.
  PictureRequest Unturned(const PictureRequest& request) const;

  const int width_;
  const int height_;
  const PictureTurn turn_;
  const bool interlacedStream_;
  int lowres_ = 0;
  bool halveFirst_ = false;
  PictureHalving halving_;
  ScalerPtr scaler_;
  ScratchBuffer scratch_;
  FieldDeinterlacer deinterlacer_;
};

// The source's own rate, and its channels up to two (more are mixed down to
// stereo); otherwise only the sample format changes (a mid-stream change of
// rate or layout is converted back to the first).
class SoundConverter final : public SampleConverter {
 public:
  SoundConverter(const AVChannelLayout& layout, int sampleRate,
                 const ScratchAllocator& allocator = FfmpegScratchAllocator());
  ~SoundConverter() override;
  bool Convert(const AVFrame& frame, std::vector<std::uint8_t>* out) override;
  bool Silence(std::int64_t length, std::vector<std::uint8_t>* out) override;
  PcmFormat Format() const;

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
