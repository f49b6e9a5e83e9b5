// Owning handles for FFmpeg's objects, and how FFmpeg's errors become the
// library's result codes. Only the ffmpeg_* files include FFmpeg.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <memory>

#include "core/result.h"

namespace qrf::ffmpeg {

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ScalerFreer {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct ResamplerFreer {
  void operator()(SwrContext* c) const { swr_free(&c); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFreer>;

// FFmpeg's error numbers are negative and lie outside the 0x8000xxxx and
// 0x8004xxxx ranges of the library's own codes, so they pass unchanged.
inline ResultCode FromAvError(int error) { return error < 0 ? error : kFail; }

// The library's time unit, 100 ns.
inline constexpr AVRational kUnitTimeBase{1, static_cast<int>(QRF_UNITS_PER_SECOND)};

}  // namespace qrf::ffmpeg
