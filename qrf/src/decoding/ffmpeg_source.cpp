#include "decoding/ffmpeg_source.h"

#include <algorithm>
#include <cerrno>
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

}  // namespace

CodecPtr OpenDecoder(const AVStream& stream) {
  const AVCodecParameters& parameters = *stream.codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
  if (!codec || !Describable(parameters)) return nullptr;
  CodecPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), &parameters) < 0) return nullptr;
  decoder->pkt_timebase = stream.time_base;
  decoder->thread_count = 0;  // as many as the codec and the machine allow
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return nullptr;
  return decoder;
}

HRESULT FromOpenError(int error) {
  switch (error) {
    case AVERROR(ENOENT):
    case AVERROR(ENOTDIR):
      return kFileNotFound;
    case AVERROR(EACCES):
    case AVERROR(EPERM):
      return kAccessDenied;
    case AVERROR(EISDIR):
      return kIsFolder;
    default:
      return kCannotRender;
  }
}

HRESULT OpenSource(const std::string& path, bool keepAudio, AVIOInterruptCB interrupt,
                   OpenedSource* source) {
  AVFormatContext* format = avformat_alloc_context();
  if (!format) return FromAvError(AVERROR(ENOMEM));
  format->interrupt_callback = interrupt;
  // On failure FFmpeg frees the context itself.
  if (const int error = avformat_open_input(&format, path.c_str(), nullptr, nullptr); error < 0) {
    return FromOpenError(error);
  }
  source->format.reset(format);
  source->dataStart = avio_tell(format->pb);
  if (avformat_find_stream_info(format, nullptr) < 0) return kCannotRender;

  source->video = FindDecodable(*format, AVMEDIA_TYPE_VIDEO);
  source->audio = FindDecodable(*format, AVMEDIA_TYPE_AUDIO);
  if (!source->video.stream && !source->audio.stream) return kCannotRender;
  if (!source->video.stream) return kNoVideo;
  // The pictures alone are ready: a job may still convert them with silence.
  if (!source->audio.stream) return kNoAudio;
  if (format->duration_estimation_method == AVFMT_DURATION_FROM_PTS) {
    CountInUnstampedTail(*format, *source->audio.stream);
  }
  if (!keepAudio) source->audio = {};
  return kOk;
}

}  // namespace qrf::ffmpeg
