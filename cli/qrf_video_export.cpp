/*
 * Writes a QRF file as a Matroska video with one FFV1 picture stream and one PCM sound stream.
 * ExportVideo checks the source and the name, lets a VideoWriter fill a temporary file and then
 * renames or removes it. VideoWriter::Write opens both lanes, alternates each picture with the
 * sound that belongs to it, drains the encoders and writes the trailer. Packets of both lanes pass
 * through Encode, which shares one muxer and one packet between them. A returned string is an
 * error; nothing means success.
 */
#include "qrf_video_export.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "reader/qrf_reader.h"

namespace qrfconv {
namespace {

namespace fs = std::filesystem;

// Also the capacity of the sound frame's buffer, so no single read may ask for more.
constexpr int kSoundFrameSamples = 1024;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// One encoder and the stream it feeds.
struct Lane {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  std::int64_t next = 0;  // pts of the next frame, in the codec's time base

  // The stream is left alone because it belongs to the format context. Both free calls accept
  // null, so a lane that was only half opened can be destroyed too.
  ~Lane() {
    av_frame_free(&frame);
    avcodec_free_context(&codec);
  }
};

class VideoWriter {
 public:
  // Messages name the file as the user named it, never the one written.
  VideoWriter(qrf::QrfReader& reader, qrf::QrfSound& sound, std::string shownName)
      : reader_(reader), sound_(sound), shownName_(std::move(shownName)) {}
  ~VideoWriter() {
    av_packet_free(&packet_);
    if (format_) {
      // pb is null once Write has closed the file, and avio_closep then does nothing. Freeing the
      // format context frees its streams too.
      avio_closep(&format_->pb);
      avformat_free_context(format_);
    }
  }
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  std::optional<std::string> Write(const std::string& path, const std::atomic<bool>& interrupt,
                                   bool* stopped);

 private:
  std::optional<std::string> Open(const std::string& path);
  std::optional<std::string> OpenLane(Lane& lane, AVCodecID id);
  std::optional<std::string> Encode(Lane& lane, AVFrame* frame);
  std::optional<std::string> WritePicture(const qrf::RgbImage& picture);
  // Sound up to `frames` sample frames from the start.
  std::optional<std::string> WriteSoundUpTo(std::int64_t frames);

  qrf::QrfReader& reader_;
  qrf::QrfSound& sound_;
  const std::string shownName_;
  AVFormatContext* format_ = nullptr;
  AVPacket* packet_ = nullptr;
  Lane video_;
  Lane audio_;
};

std::optional<std::string> VideoWriter::OpenLane(Lane& lane, AVCodecID id) {
  const qrf::QrfLayout& layout = reader_.layout();
  const AVCodec* encoder = avcodec_find_encoder(id);
  if (!encoder) return std::string("no encoder for ") + avcodec_get_name(id);
  lane.codec = avcodec_alloc_context3(encoder);
  lane.frame = av_frame_alloc();
  if (!lane.codec || !lane.frame) return std::string("out of memory");
  AVCodecContext* c = lane.codec;
  if (id == AV_CODEC_ID_FFV1) {
    c->width = layout.width;
    c->height = layout.height;
    c->pix_fmt = AV_PIX_FMT_BGR0;
    // One tick per picture, so a picture's pts is its number: at 12 per second, pts 24 is second
    // 2. The sound lane ticks once per sample frame instead.
    c->time_base = {1, layout.framesPerSecond};
    c->framerate = {layout.framesPerSecond, 1};
  } else {
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = sound_.sampleRate();
    av_channel_layout_default(&c->ch_layout, sound_.channels());
    c->time_base = {1, sound_.sampleRate()};
  }
  // Must be set before avcodec_open2: such a container keeps the codec's setup data in its header,
  // not in the packets.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int error = avcodec_open2(c, encoder, nullptr);
  // From here each step runs only if the ones before it succeeded, so the one check below reports
  // whichever failed.
  lane.stream = error < 0 ? nullptr : avformat_new_stream(format_, nullptr);
  if (error >= 0 && !lane.stream) error = AVERROR(ENOMEM);
  // Copied after the encoder is open, since opening fills in the setup data the stream needs.
  if (error >= 0) error = avcodec_parameters_from_context(lane.stream->codecpar, c);
  if (error < 0) return std::string(avcodec_get_name(id)) + ": " + AvError(error);
  // Only a wish: avformat_write_header may choose another time base, which is why Encode rescales.
  lane.stream->time_base = c->time_base;
  if (id == AV_CODEC_ID_FFV1)
    lane.stream->avg_frame_rate = lane.stream->r_frame_rate = c->framerate;

  AVFrame* f = lane.frame;
  if (id == AV_CODEC_ID_FFV1) {
    f->format = c->pix_fmt;
    f->width = c->width;
    f->height = c->height;
  } else {
    f->format = c->sample_fmt;
    f->sample_rate = c->sample_rate;
    f->nb_samples = kSoundFrameSamples;
    error = av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
  }
  if (error >= 0) error = av_frame_get_buffer(f, 0);
  if (error < 0) return "cannot make a frame: " + AvError(error);
  return std::nullopt;
}

std::optional<std::string> VideoWriter::Open(const std::string& path) {
  // Chosen by name because the temporary path ends in .part, which does not tell the format.
  const AVOutputFormat* matroska = av_guess_format("matroska", nullptr, nullptr);
  int error = avformat_alloc_output_context2(&format_, matroska, nullptr, path.c_str());
  packet_ = av_packet_alloc();
  if (error < 0 || !packet_) return "cannot make a Matroska file: " + AvError(error);
  if (auto problem = OpenLane(video_, AV_CODEC_ID_FFV1)) return problem;
  if (auto problem = OpenLane(audio_, AV_CODEC_ID_PCM_S16LE)) return problem;
  error = avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (error >= 0) error = avformat_write_header(format_, nullptr);
  if (error < 0) return "cannot write " + shownName_ + ": " + AvError(error);
  return std::nullopt;
}

// `frame` nothing: drains the encoder.
std::optional<std::string> VideoWriter::Encode(Lane& lane, AVFrame* frame) {
  int error = avcodec_send_frame(lane.codec, frame);
  while (error >= 0) {
    error = avcodec_receive_packet(lane.codec, packet_);
    // EAGAIN asks for the next frame and EOF ends a drain; both mean that there is nothing more to
    // write now.
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return std::nullopt;
    if (error < 0) break;
    // If the muxer ticks in milliseconds, the pts of picture 6 at 12 per second goes from 6 to
    // 500.
    av_packet_rescale_ts(packet_, lane.codec->time_base, lane.stream->time_base);
    packet_->stream_index = lane.stream->index;
    error = av_interleaved_write_frame(format_, packet_);
  }
  return "cannot write the video: " + AvError(error);
}

std::optional<std::string> VideoWriter::WritePicture(const qrf::RgbImage& picture) {
  AVFrame* f = video_.frame;
  // The encoder may still hold the last picture's buffer; the frame then gets a new one, instead
  // of changing data in use.
  const int error = av_frame_make_writable(f);
  if (error < 0) return "cannot make a frame: " + AvError(error);
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* row = f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0];
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.Pixel(x, y);
      // The frame is in BGR0 order: R 10, G 20, B 30 is stored as 30, 20, 10, 0.
      row[4 * x] = p[2];
      row[4 * x + 1] = p[1];
      row[4 * x + 2] = p[0];
      row[4 * x + 3] = 0;
    }
  }
  f->pts = video_.next++;
  return Encode(video_, f);
}

std::optional<std::string> VideoWriter::WriteSoundUpTo(std::int64_t frames) {
  AVFrame* f = audio_.frame;
  // With 22050 Hz and 12 pictures per second the first limit is 1837, so the reads ask for 1024
  // and then 813 frames; the second limit, 3675, carries on at 1837.
  while (audio_.next < std::min(frames, sound_.frames())) {
    const int error = av_frame_make_writable(f);
    if (error < 0) return "cannot make a frame: " + AvError(error);
    const std::int64_t want = std::min<std::int64_t>(kSoundFrameSamples, frames - audio_.next);
    const std::int64_t got = sound_.Read(reinterpret_cast<std::int16_t*>(f->data[0]), want);
    if (got <= 0) return std::string("the audio part ends before its last frame");
    f->nb_samples = static_cast<int>(got);
    f->pts = audio_.next;
    // Advances by what was read, not by what was asked for, so a short read leaves no gap in the
    // pts.
    audio_.next += got;
    if (auto problem = Encode(audio_, f)) return problem;
  }
  return std::nullopt;
}

std::optional<std::string> VideoWriter::Write(const std::string& path,
                                              const std::atomic<bool>& interrupt, bool* stopped) {
  if (auto problem = Open(path)) return problem;
  const qrf::QrfLayout& layout = reader_.layout();
  std::string fault;
  for (int number = 0; number < layout.pictureCount; ++number) {
    if (interrupt.load()) {
      *stopped = true;
      return std::string("stopped");
    }
    const qrf::RgbImage* picture = reader_.Picture(number, &fault);
    if (!picture) return fault;
    if (auto problem = WritePicture(*picture)) return problem;
    // The sound that plays with this picture, so the two stay interleaved.
    const std::int64_t soundEnd =
        std::int64_t{number + 1} * sound_.sampleRate() / layout.framesPerSecond;
    // soundEnd is worked out from the start each time, so its rounding down does not add up over
    // the pictures.
    if (auto problem = WriteSoundUpTo(soundEnd)) return problem;
  }
  // Writes the sound that outlasts the pictures, if there is some.
  if (auto problem = WriteSoundUpTo(sound_.frames())) return problem;
  // Encoders may hold packets back, and these must be written before the trailer.
  if (auto problem = Encode(video_, nullptr)) return problem;
  if (auto problem = Encode(audio_, nullptr)) return problem;
  const int error = av_write_trailer(format_);
  // Closing flushes buffered bytes, so success is reported only after it.
  if (error >= 0 && avio_closep(&format_->pb) >= 0) return std::nullopt;
  return "cannot finish " + shownName_ + ": " + AvError(error);
}

}  // namespace

ExportOutcome ExportVideo(const std::string& qrfPath, const std::string& video,
                          const std::atomic<bool>& interrupt) {
  ExportOutcome outcome;
  qrf::QrfReader reader(qrfPath);
  std::string fault;
  const std::unique_ptr<qrf::QrfSound> sound = reader.Sound() ? reader.OpenSound(&fault) : nullptr;
  if (!sound) {
    outcome.error = reader.Sound() ? fault : reader.Fault();
    return outcome;
  }
  std::error_code error;
  // symlink_status does not follow links, so a dangling link also counts as an existing file.
  if (fs::exists(fs::symlink_status(video, error))) {
    outcome.error = video + " exists; choose another name or remove it";
    return outcome;
  }
  // A name of this process's own beside the video; the muxer creates it
  // with the usual permissions.
  const fs::path target(video);
  // For /tmp/out.mkv and process 4711 this is /tmp/.out.mkv.4711.part; staying in the same folder
  // lets the final rename do without a copy.
  const std::string temporary = (target.parent_path() / ("." + target.filename().string() + "." +
                                                         std::to_string(getpid()) + ".part"))
                                    .string();
  {
    // The block ends the writer's life, so the file is closed before it is renamed or removed.
    VideoWriter writer(reader, *sound, video);
    outcome.error = writer.Write(temporary, interrupt, &outcome.stopped);
  }
  if (!outcome.error) {
    fs::rename(temporary, target, error);
    if (error) outcome.error = "cannot name the video " + video + ": " + error.message();
  }
  if (outcome.error) {
    fs::remove(temporary, error);
  } else {
    outcome.pictures = reader.layout().pictureCount;
  }
  return outcome;
}

}  // namespace qrfconv
