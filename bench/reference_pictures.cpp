// Written apart from the library's own picture path, on purpose: a
// yardstick that shared its code would measure nothing.
#include "reference_pictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <utility>

namespace quality {
namespace {

// Times are compared with this much slack: a picture time is a sum of
// doubles, a source time a multiple of the stream's time base.
constexpr double kTimeSlack = 1e-6;

// The matrix a player uses: the tagged one, else BT.709 for HD sizes.
int ColourCoefficients(const AVFrame& frame) {
  switch (frame.colorspace) {
    case AVCOL_SPC_BT709:
      return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
      return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
      return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return SWS_CS_BT2020;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      return SWS_CS_ITU601;
    default:
      return frame.width >= 1280 || frame.height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
  }
}

// The JPEG pixel formats are the plain ones at full range; swscale wants
// the plain ones and the range apart.
std::pair<AVPixelFormat, bool> FormatAndFullRange(const AVFrame& frame) {
  const auto format = static_cast<AVPixelFormat>(frame.format);
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
      return {AV_PIX_FMT_YUV420P, true};
    case AV_PIX_FMT_YUVJ422P:
      return {AV_PIX_FMT_YUV422P, true};
    case AV_PIX_FMT_YUVJ444P:
      return {AV_PIX_FMT_YUV444P, true};
    case AV_PIX_FMT_YUVJ440P:
      return {AV_PIX_FMT_YUV440P, true};
    default:
      return {format, frame.color_range == AVCOL_RANGE_JPEG};
  }
}

// Turns `from` clockwise by `degrees` (0, 90, 180 or 270) into `to`.
void Turn(const qrf::RgbImage& from, int degrees, qrf::RgbImage* to) {
  const bool across = degrees == 90 || degrees == 270;
  to->width = across ? from.height : from.width;
  to->height = across ? from.width : from.height;
  to->rgb.resize(from.rgb.size());
  for (int y = 0; y < to->height; ++y) {
    for (int x = 0; x < to->width; ++x) {
      int sx = x, sy = y;
      if (degrees == 90) sx = y, sy = from.height - 1 - x;
      if (degrees == 180) sx = from.width - 1 - x, sy = from.height - 1 - y;
      if (degrees == 270) sx = from.width - 1 - y, sy = x;
      const std::uint8_t* p = from.Pixel(sx, sy);
      std::uint8_t* q = &to->rgb[(std::size_t(y) * std::size_t(to->width) + std::size_t(x)) * 3];
      q[0] = p[0], q[1] = p[1], q[2] = p[2];
    }
  }
}

}  // namespace

struct ReferencePictures::Decoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* shown = av_frame_alloc();  // the picture that started last at or before the time asked
  AVFrame* next = av_frame_alloc();   // the one after it
  SwsContext* scaler = nullptr;
  int stream = -1;
  double timeBase = 0;
  double pictureSeconds = 0;
  int turn = 0;  // clockwise degrees
  Pick pick = Pick::Shown;
  bool started = false, hasShown = false, hasNext = false, flushed = false;

  ~Decoder() {
    sws_freeContext(scaler);
    av_frame_free(&next);
    av_frame_free(&shown);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  double Time(const AVFrame* frame) const {
    return static_cast<double>(frame->best_effort_timestamp) * timeBase;
  }

  // The next timed picture into `next`; false at the end of the stream.
  bool DecodeNext(std::string* error) {
    for (;;) {
      const int received = avcodec_receive_frame(codec, next);
      if (received == 0) {
        if (next->best_effort_timestamp != AV_NOPTS_VALUE) return true;
        av_frame_unref(next);
        continue;
      }
      if (received == AVERROR_EOF) return false;
      if (received != AVERROR(EAGAIN)) {
        *error = "the source's pictures do not decode";
        return false;
      }
      if (flushed) return false;
      if (av_read_frame(format, packet) < 0) {
        flushed = true;
        avcodec_send_packet(codec, nullptr);
        continue;
      }
      if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
      av_packet_unref(packet);
    }
  }

  bool Start(std::string* error) {
    if (started) return true;
    started = true;
    hasNext = DecodeNext(error);
    return error->empty();
  }
};

ReferencePictures::ReferencePictures(std::unique_ptr<Decoder> decoder)
    : decoder_(std::move(decoder)) {}

ReferencePictures::~ReferencePictures() = default;

std::unique_ptr<ReferencePictures> ReferencePictures::Open(const std::string& path, Pick pick,
                                                           std::string* error) {
  auto d = std::make_unique<Decoder>();
  d->pick = pick;
  const AVCodec* codec = nullptr;
  if (avformat_open_input(&d->format, path.c_str(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(d->format, nullptr) < 0 ||
      (d->stream = av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)) < 0) {
    *error = "no video in " + path;
    return nullptr;
  }
  AVStream* stream = d->format->streams[d->stream];
  d->codec = avcodec_alloc_context3(codec);
  if (!d->codec || avcodec_parameters_to_context(d->codec, stream->codecpar) < 0 ||
      avcodec_open2(d->codec, codec, nullptr) < 0) {
    *error = "no decoder for the video of " + path;
    return nullptr;
  }
  d->timeBase = av_q2d(stream->time_base);
  const AVRational rate = av_guess_frame_rate(d->format, stream, nullptr);
  d->pictureSeconds = rate.num > 0 ? av_q2d(av_inv_q(rate)) : 0;
  if (const auto* matrix = reinterpret_cast<const std::int32_t*>(
          av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr))) {
    const long quarter = std::lround(-av_display_rotation_get(matrix) / 90);
    d->turn = static_cast<int>((quarter % 4 + 4) % 4) * 90;
  }
  return std::unique_ptr<ReferencePictures>(new ReferencePictures(std::move(d)));
}

std::optional<double> ReferencePictures::FirstTime() {
  std::string error;
  if (!decoder_->Start(&error) || !decoder_->hasNext) return std::nullopt;
  return decoder_->Time(decoder_->next);
}

bool ReferencePictures::At(double seconds, int width, int height, qrf::RgbImage* picture,
                           std::string* error) {
  Decoder& d = *decoder_;
  if (!d.Start(error)) return false;
  // `shown` ends as the last picture before the time (at it too for Shown),
  // `next` as the one after it.
  const double until = d.pick == Pick::Shown ? seconds + kTimeSlack : seconds - kTimeSlack;
  while (d.hasNext && (d.pick == Pick::Shown ? d.Time(d.next) <= until : d.Time(d.next) < until)) {
    std::swap(d.shown, d.next);
    av_frame_unref(d.next);
    d.hasShown = true;
    d.hasNext = d.DecodeNext(error);
    if (!error->empty()) return false;
  }
  // Past the last picture the schedule has nothing to take; the last one
  // stands in, as a player keeps showing it.
  const bool taken = d.pick == Pick::Taken && d.hasNext;
  if (!taken && !d.hasShown) {
    *error = "no source picture at " + std::to_string(seconds) + " s";
    return false;
  }
  const AVFrame& frame = taken ? *d.next : *d.shown;
  // An interlaced picture shows its second field for the second half of its
  // time (a taken one, at or after the time, its first); a field is every
  // other row, scaled to the whole height.
  int field = -1;
  if (frame.interlaced_frame) {
    const bool second = seconds - d.Time(&frame) + kTimeSlack >= d.pictureSeconds / 2;
    field = second == static_cast<bool>(frame.top_field_first) ? 1 : 0;
  }
  const std::uint8_t* planes[4] = {};
  int strides[4] = {};
  for (int i = 0; i < 4; ++i) {
    planes[i] = frame.data[i] ? frame.data[i] + (field > 0 ? frame.linesize[i] : 0) : nullptr;
    strides[i] = frame.linesize[i] * (field >= 0 ? 2 : 1);
  }
  const int sourceHeight = field >= 0 ? frame.height / 2 : frame.height;
  const bool across = d.turn == 90 || d.turn == 270;
  qrf::RgbImage scaled;
  scaled.width = across ? height : width;
  scaled.height = across ? width : height;
  scaled.rgb.resize(std::size_t(width) * std::size_t(height) * 3);
  const auto [format, fullRange] = FormatAndFullRange(frame);
  d.scaler = sws_getCachedContext(
      d.scaler, frame.width, sourceHeight, format, scaled.width, scaled.height, AV_PIX_FMT_RGB24,
      SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
  if (!d.scaler) {
    *error = "swscale cannot scale the source's pictures";
    return false;
  }
  const int* coefficients = sws_getCoefficients(ColourCoefficients(frame));
  sws_setColorspaceDetails(d.scaler, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16,
                           1 << 16);
  std::uint8_t* out[4] = {scaled.rgb.data()};
  const int outStrides[4] = {scaled.width * 3};
  sws_scale(d.scaler, planes, strides, 0, sourceHeight, out, outStrides);
  if (d.turn == 0) {
    *picture = std::move(scaled);
  } else {
    Turn(scaled, d.turn, picture);
  }
  return true;
}

}  // namespace quality
