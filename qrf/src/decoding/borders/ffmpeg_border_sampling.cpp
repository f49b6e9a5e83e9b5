#include "decoding/borders/ffmpeg_border_sampling.h"

#include "decoding/source/ffmpeg_source.h"

namespace qrf::ffmpeg {

BorderSampling::BorderSampling(const AVStream& stream)
    // One thread: a key picture decoded alone gains nothing from more, and
    // the preview's own decoding may be running beside it.
    : decoder_(OpenDecoder(stream, 0, 1)), frame_(av_frame_alloc()) {}

bool BorderSampling::DecodeAlone(const AVPacket& packet) {
  AVCodecContext* decoder = decoder_.get();
  avcodec_flush_buffers(decoder);
  // Drained at once, the decoder gives out the picture it would otherwise
  // hold back for reordering.
  const bool decoded = avcodec_send_packet(decoder, &packet) >= 0 &&
                       avcodec_send_packet(decoder, nullptr) >= 0 &&
                       avcodec_receive_frame(decoder, frame_.get()) >= 0;
  avcodec_flush_buffers(decoder);
  return decoded;
}

void BorderSampling::Measure(const AVPacket& packet) {
  if (!decoder_ || !frame_) return;
  const std::int64_t place = packet.pos >= 0 ? packet.pos : packet.dts;
  if (!measured_.insert(place).second || !DecodeAlone(packet)) return;
  const AVFrame& frame = *frame_;
  if (frame.width <= 0 || frame.height <= 0) return;
  if (width_ == 0) {
    width_ = frame.width;
    height_ = frame.height;
  }
  if (frame.width != width_ || frame.height != height_) return;
  // Black is judged by the colours shown, whatever the pixel format: every
  // channel of R,G,B, full range.
  scaler_.reset(sws_getCachedContext(
      scaler_.release(), frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
      frame.width, frame.height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr));
  if (!scaler_) return;
  const int stride = ScratchRowStride(frame.width * 3);
  std::uint8_t* rgb =
      rgb_.Reserve(static_cast<std::size_t>(stride) * static_cast<std::size_t>(frame.height));
  std::uint8_t* planes[4] = {rgb};
  int strides[4] = {stride};
  if (!rgb || sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, planes,
                        strides) != frame.height) {
    return;
  }
  measures_.push_back(MeasureBorders(rgb, stride, frame.width, frame.height));
}

PictureBorders BorderSampling::Agreed() const { return AgreedBorders(measures_, width_, height_); }

}  // namespace qrf::ffmpeg
