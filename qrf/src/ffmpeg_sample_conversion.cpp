/*
 * Turns decoded frames into the plain forms a sample callback gets: bottom-up 24-bit BGR pictures
 * of a set size, and interleaved 16-bit sound of a set layout and rate. Both converters keep their
 * FFmpeg context from frame to frame and set it up anew when a frame's properties differ, so a
 * stream may change format midway. The caller's buffer is resized to fit and overwritten, and its
 * contents count only when Convert returns true.
 */
#include "ffmpeg_sample_conversion.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace qrf::ffmpeg {
namespace {

constexpr int kPictureBytes = 3;
constexpr int kSoundBytes = 2;

// Streams that give only a channel count get the usual layout for it.
AVChannelLayout Ordered(const AVChannelLayout& layout) {
  // The result can own memory (a custom channel map is copied), so whoever receives it must uninit
  // it or pass it on.
  AVChannelLayout result{};
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&result, layout.nb_channels);
  } else {
    av_channel_layout_copy(&result, &layout);
  }
  return result;
}

}  // namespace

bool PictureConverter::Convert(const AVFrame& frame, std::vector<std::uint8_t>* out) {
  // Frees the old context itself when the frame's size or format changed.
  scaler_.reset(sws_getCachedContext(scaler_.release(), frame.width, frame.height,
                                     static_cast<AVPixelFormat>(frame.format), width_, height_,
                                     AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!scaler_) return false;
  // Rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes, rounded up to 16.
  const int stride = (width_ * kPictureBytes + 3) & ~3;
  // Reused from picture to picture: the row padding, never written, stays
  // as the first resize zeroed it.
  out->resize(static_cast<std::size_t>(stride) * height_);
  // Writing from the last row upwards stores the rows bottom-up.
  std::uint8_t* planes[4] = {out->data() + static_cast<std::size_t>(stride) * (height_ - 1)};
  // Packed BGR uses the first plane alone; the other entries stay zero.
  const int strides[4] = {-stride};
  return sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) ==
         height_;
}

SoundConverter::SoundConverter(const AVChannelLayout& layout, int sampleRate)
    : layout_(Ordered(layout)), sampleRate_(sampleRate) {}

SoundConverter::~SoundConverter() {
  av_channel_layout_uninit(&layout_);
  av_channel_layout_uninit(&inputLayout_);
}

AudioMediaType SoundConverter::MediaType() const {
  const auto channels = static_cast<std::uint16_t>(layout_.nb_channels);
  // Stereo at 44100 Hz gives blocks of 4 bytes and 176400 bytes a second.
  const auto blockAlign = static_cast<std::uint16_t>(channels * kSoundBytes);
  return {channels, static_cast<std::uint32_t>(sampleRate_),
          static_cast<std::uint32_t>(sampleRate_) * blockAlign, blockAlign, 16};
}

bool SoundConverter::Prepare(const AVFrame& frame) {
  AVChannelLayout input = Ordered(frame.ch_layout);
  const bool same = resampler_ && frame.format == inputFormat_ && frame.sample_rate == inputRate_ &&
                    av_channel_layout_compare(&input, &inputLayout_) == 0;
  if (same) {
    av_channel_layout_uninit(&input);
    return true;
  }
  av_channel_layout_uninit(&inputLayout_);
  // A plain struct copy hands over what `input` owns, so `input` must not be uninitialised on this
  // path.
  inputLayout_ = input;
  inputFormat_ = frame.format;
  inputRate_ = frame.sample_rate;
  SwrContext* resampler = nullptr;
  const int made =
      swr_alloc_set_opts2(&resampler, &layout_, AV_SAMPLE_FMT_S16, sampleRate_, &inputLayout_,
                          static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
  resampler_.reset(resampler);
  if (made < 0 || swr_init(resampler) < 0) {
    // With no resampler left, the next frame cannot match as `same` and tries the setup again.
    resampler_.reset();
    return false;
  }
  return true;
}

bool SoundConverter::Convert(const AVFrame& frame, std::vector<std::uint8_t>* out) {
  if (frame.nb_samples <= 0 || !Prepare(frame)) return false;
  // An upper bound that also counts samples the resampler still holds from earlier calls; the
  // second resize cuts the buffer to what was really written.
  const int capacity = swr_get_out_samples(resampler_.get(), frame.nb_samples);
  if (capacity <= 0) return false;
  const std::size_t frameBytes = static_cast<std::size_t>(layout_.nb_channels) * kSoundBytes;
  out->resize(static_cast<std::size_t>(capacity) * frameBytes);
  std::uint8_t* planes[1] = {out->data()};
  const int converted =
      swr_convert(resampler_.get(), planes, capacity,
                  const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
  if (converted <= 0) return false;
  out->resize(static_cast<std::size_t>(converted) * frameBytes);
  return true;
}

}  // namespace qrf::ffmpeg
