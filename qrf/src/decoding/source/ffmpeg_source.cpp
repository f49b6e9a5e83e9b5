#include "decoding/source/ffmpeg_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qrf::ffmpeg {
namespace {

bool Describable(const AVCodecParameters& p) {
  if (p.codec_type == AVMEDIA_TYPE_VIDEO) return p.width > 0 && p.height > 0;
  return p.sample_rate > 0 && p.ch_layout.nb_channels > 0;
}

// The stream FFmpeg rates best first, then the others in file order; cover
// pictures are not video.
DecodableStream FindDecodable(AVFormatContext& format, AVMediaType type) {
  std::vector<int> order;
  const int best = av_find_best_stream(&format, type, -1, -1, nullptr, 0);
  if (best >= 0) order.push_back(best);
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    if (static_cast<int>(i) != best && format.streams[i]->codecpar->codec_type == type) {
      order.push_back(static_cast<int>(i));
    }
  }
  for (int index : order) {
    AVStream* stream = format.streams[index];
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
    if (CodecPtr decoder = OpenDecoder(*stream)) return {stream, std::move(decoder)};
  }
  return {};
}

}  // namespace

ResultCode OpenSoundTrack(const AVFormatContext& format, int number, DecodableStream* track) {
  int seen = 0;
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    AVStream* stream = format.streams[i];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO || ++seen != number) continue;
    CodecPtr decoder = OpenDecoder(*stream);
    if (!decoder) return kNoAudio;
    *track = {stream, std::move(decoder)};
    return kOk;
  }
  return kNoSound;
}

namespace {

bool HasStream(const AVFormatContext& format, AVMediaType type) {
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    if (format.streams[i]->codecpar->codec_type == type) return true;
  }
  return false;
}

// MPEG program streams stamp only some sound packets with a time, and
// FFmpeg's length, taken from the last stamp, misses the packets after it.
// Reads the tail of the file counting them in.
void CountInUnstampedTail(AVFormatContext& format, const AVStream& sound) {
  constexpr std::int64_t kTailBytes = 1 << 20;
  const std::int64_t size = avio_size(format.pb);
  if (size <= 0 || format.start_time == AV_NOPTS_VALUE) return;
  const std::int64_t from = std::max<std::int64_t>(size - kTailBytes, 0);
  if (av_seek_frame(&format, -1, from, AVSEEK_FLAG_BYTE) < 0) return;
  std::int64_t end = AV_NOPTS_VALUE;
  PacketPtr packet(av_packet_alloc());
  while (packet && av_read_frame(&format, packet.get()) >= 0) {
    if (packet->stream_index == sound.index) {
      if (packet->pts != AV_NOPTS_VALUE) {
        end = packet->pts + packet->duration;
      } else if (end != AV_NOPTS_VALUE) {
        end += packet->duration;
      }
    }
    av_packet_unref(packet.get());
  }
  if (end == AV_NOPTS_VALUE) return;
  const std::int64_t length =
      av_rescale_q(end, sound.time_base, AV_TIME_BASE_Q) - format.start_time;
  if (length > format.duration) format.duration = length;
}

// A container without a length (raw H.264 as camera modules write it):
// its packets are read to the end, timed as the lanes time them, each
// after the one before it where it carries no time.
void MeasureLength(AVFormatContext& format) {
  if (!format.pb || !(format.pb->seekable & AVIO_SEEKABLE_NORMAL)) return;
  std::vector<std::int64_t> ends(format.nb_streams, 0);
  std::int64_t end = 0;
  PacketPtr packet(av_packet_alloc());
  while (packet && av_read_frame(&format, packet.get()) >= 0) {
    const AVStream& stream = *format.streams[packet->stream_index];
    std::int64_t& streamEnd = ends[static_cast<std::size_t>(packet->stream_index)];
    const std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (stamp != AV_NOPTS_VALUE) {
      streamEnd = av_rescale_q(stamp, stream.time_base, AV_TIME_BASE_Q);
    }
    streamEnd += av_rescale_q(packet->duration, stream.time_base, AV_TIME_BASE_Q);
    end = std::max(end, streamEnd);
    av_packet_unref(packet.get());
  }
  const std::int64_t start = format.start_time == AV_NOPTS_VALUE ? 0 : format.start_time;
  if (end > start) format.duration = end - start;
}

bool Known(AVRational ratio) { return ratio.num > 0 && ratio.den > 0; }

FramePtr DecodedCover(const AVStream& stream) {
  CodecPtr decoder = OpenDecoder(stream);
  FramePtr frame(av_frame_alloc());
  if (!decoder || !frame || avcodec_send_packet(decoder.get(), &stream.attached_pic) < 0 ||
      avcodec_send_packet(decoder.get(), nullptr) < 0 ||
      avcodec_receive_frame(decoder.get(), frame.get()) < 0) {
    return nullptr;
  }
  return frame;
}

FramePtr BlackPicture() {
  FramePtr frame(av_frame_alloc());
  if (!frame) return nullptr;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = kStillWidth;
  frame->height = kStillHeight;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  // Black in limited range: Y 16, Cb and Cr at their middle.
  const int values[] = {16, 128, 128};
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? kStillHeight : kStillHeight / 2;
    std::memset(frame->data[plane], values[plane],
                static_cast<std::size_t>(frame->linesize[plane]) * static_cast<std::size_t>(rows));
  }
  return frame;
}

// Music with cover art shows the art (the attached picture decoded), other
// sound a black picture.
FramePtr StillPicture(const AVFormatContext& format) {
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVStream& stream = *format.streams[i];
    if (!(stream.disposition & AV_DISPOSITION_ATTACHED_PIC) || stream.attached_pic.size <= 0) {
      continue;
    }
    if (FramePtr cover = DecodedCover(stream)) return cover;
  }
  return BlackPicture();
}

// Bytes a demuxer claims as its own with some certainty: such a file that
// cannot be opened is damaged or cut short (an MP4 whose index was to come
// at its end), not some other kind of file.
bool RecognisedFormat(const std::string& path) {
  AVIOContext* io = nullptr;
  if (avio_open(&io, path.c_str(), AVIO_FLAG_READ) < 0) return false;
  const AVInputFormat* format = nullptr;
  const int score = av_probe_input_buffer2(io, &format, path.c_str(), nullptr, 0, 0);
  avio_closep(&io);
  return score >= AVPROBE_SCORE_MAX / 2;
}

// How far a pixel aspect may stretch or squeeze the stored width.
constexpr std::int64_t kMostStretch = 4;

}  // namespace

int DisplayedWidth(int width, AVRational pixelAspect) {
  if (!Known(pixelAspect)) return width;
  const std::int64_t displayed = av_rescale(width, pixelAspect.num, pixelAspect.den);
  if (displayed < 1 || displayed > kMostStretch * width || displayed * kMostStretch < width) {
    return width;
  }
  return static_cast<int>(displayed);
}

AVRational PixelAspect(const DecodableStream& video) {
  if (Known(video.decoder->sample_aspect_ratio)) return video.decoder->sample_aspect_ratio;
  return video.stream->sample_aspect_ratio;
}

// The matrix maps a stored point (p, q), rows counted downwards, to the
// shown point (a p + c q, b p + d q). In a turn b and c outweigh a and d;
// a negative factor runs that stored axis the other way.
PictureTurn TurnOf(const std::int32_t matrix[9]) {
  const std::int64_t a = matrix[0], b = matrix[1], c = matrix[3], d = matrix[4];
  if (std::abs(b) + std::abs(c) > std::abs(a) + std::abs(d)) return {true, b < 0, c < 0};
  return {false, a < 0, d < 0};
}

PictureTurn DisplayTurn(const AVStream& stream) {
  std::size_t size = 0;
  const std::uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < 9 * sizeof(std::int32_t)) return {};
  std::int32_t matrix[9];
  std::memcpy(matrix, data, sizeof(matrix));
  return TurnOf(matrix);
}

CodecPtr OpenDecoder(const AVStream& stream, int lowres, int threads) {
  const AVCodecParameters& parameters = *stream.codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
  if (!codec || !Describable(parameters)) return nullptr;
  CodecPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), &parameters) < 0) return nullptr;
  decoder->pkt_timebase = stream.time_base;
  decoder->thread_count = threads;
  decoder->lowres = std::min(lowres, static_cast<int>(codec->max_lowres));
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return nullptr;
  return decoder;
}

ResultCode FromOpenError(int error) {
  switch (error) {
    case AVERROR(ENOENT):
    case AVERROR(ENOTDIR):
      return kFileNotFound;
    case AVERROR(EACCES):
    case AVERROR(EPERM):
      return kAccessDenied;
    case AVERROR(EISDIR):
      return kIsFolder;
    // No demuxer recognised the bytes.
    case AVERROR_INVALIDDATA:
      return kNotMedia;
    default:
      return kCannotRender;
  }
}

namespace {

// The container with its streams described; the same path gives the same
// streams every time.
ResultCode OpenContainer(const std::string& path, AVIOInterruptCB interrupt, OpenedSource* source) {
  AVFormatContext* format = avformat_alloc_context();
  if (!format) return FromAvError(AVERROR(ENOMEM));
  format->interrupt_callback = interrupt;
  // On failure FFmpeg frees the context itself.
  if (const int error = avformat_open_input(&format, path.c_str(), nullptr, nullptr); error < 0) {
    if (error == AVERROR_INVALIDDATA && RecognisedFormat(path)) return kDamaged;
    return FromOpenError(error);
  }
  source->format.reset(format);
  source->dataStart = avio_tell(format->pb);
  return avformat_find_stream_info(format, nullptr) < 0 ? kCannotRender : kOk;
}

}  // namespace

ResultCode OpenSource(const std::string& path, bool keepAudio, AVIOInterruptCB interrupt,
                      OpenedSource* source) {
  if (const ResultCode opened = OpenContainer(path, interrupt, source); Failed(opened)) {
    return opened;
  }
  AVFormatContext* format = source->format.get();

  source->video = FindDecodable(*format, AVMEDIA_TYPE_VIDEO);
  source->audio = FindDecodable(*format, AVMEDIA_TYPE_AUDIO);
  if (format->duration == AV_NOPTS_VALUE || format->duration <= 0) MeasureLength(*format);
  if (!source->video.stream && !source->audio.stream) return kCannotRender;
  if (!source->video.stream) {
    source->still = StillPicture(*format);
    if (!source->still) return kNoVideo;
  }
  // The pictures alone are ready: a job may still convert them with silence.
  if (!source->audio.stream) return HasStream(*format, AVMEDIA_TYPE_AUDIO) ? kNoAudio : kNoSound;
  if (format->duration_estimation_method == AVFMT_DURATION_FROM_PTS) {
    CountInUnstampedTail(*format, *source->audio.stream);
  }
  if (!keepAudio) source->audio = {};
  return kOk;
}

ResultCode ReopenContainer(const std::string& path, AVIOInterruptCB interrupt,
                           OpenedSource* source) {
  OpenedSource fresh;
  if (const ResultCode opened = OpenContainer(path, interrupt, &fresh); Failed(opened))
    return opened;
  if (fresh.format->nb_streams != source->format->nb_streams) return kCannotRender;
  // The length may have been counted in beyond FFmpeg's own; it stays.
  fresh.format->duration = source->format->duration;
  source->format = std::move(fresh.format);
  source->dataStart = fresh.dataStart;
  return kOk;
}

}  // namespace qrf::ffmpeg
