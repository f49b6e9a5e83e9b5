#include "decoding/source/ffmpeg_stream_lane.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace qrf::ffmpeg {
namespace {

constexpr double kUnitsPerSecond = static_cast<double>(QRF_UNITS_PER_SECOND);
constexpr AVRational kDefaultPictureRate{25, 1};
// A hole in the sound shorter than this is time stamp jitter, not a gap.
constexpr std::int64_t kSoundHole = QRF_UNITS_PER_SECOND / 25;
// Silence goes to the callback in samples of at most this length.
constexpr std::int64_t kSilencePiece = QRF_UNITS_PER_SECOND;

class SilenceSample final : public MediaSample {
 public:
  explicit SilenceSample(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::span<std::uint8_t> Bytes() override { return bytes_; }

 private:
  std::vector<std::uint8_t>& bytes_;
};

std::int64_t StartOf(const AVStream& stream, std::int64_t origin) {
  if (stream.start_time == AV_NOPTS_VALUE) return std::numeric_limits<std::int64_t>::max();
  return av_rescale_q(stream.start_time, stream.time_base, kUnitTimeBase) - origin;
}

// How long a picture lasts when the decoder does not say.
std::int64_t StepOf(const AVStream& stream) {
  AVRational rate = stream.avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream.r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = kDefaultPictureRate;
  return av_rescale_q(1, av_inv_q(rate), kUnitTimeBase);
}

}  // namespace

StreamLane::StreamLane(DecodableStream stream, SampleConverter& converter, std::int64_t origin,
                       const std::atomic<SampleGrabberCallback*>& callback,
                       PacketQueue::Limits limits)
    : stream_(std::move(stream)),
      sound_(stream_.stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO),
      converter_(converter),
      origin_(origin),
      pictureStep_(StepOf(*stream_.stream)),
      streamStart_(StartOf(*stream_.stream, origin)),
      callback_(callback),
      queue_(limits),
      references_(
          stream_.stream->codecpar->codec_id,
          {stream_.stream->codecpar->extradata,
           static_cast<std::size_t>(std::max(0, stream_.stream->codecpar->extradata_size))}),
      frame_(av_frame_alloc()),
      held_(av_frame_alloc()) {
  if (!frame_ || !held_) throw std::bad_alloc();
}

void StreamLane::Prepare(std::int64_t start, std::int64_t stop,
                         const std::optional<SlotSchedule>& schedule,
                         const DecoderShortcuts& shortcuts) {
  // Some sound decoders keep state a flush does not reset (the AC-3
  // decoder's dither), so how far an interrupted run got would change the
  // next run's sound: each run starts from a fresh one. Pictures come out of
  // a flushed decoder as from a fresh one; a decoder opens at its size, so
  // another size takes a new one (and the old one stays if that fails).
  CodecPtr fresh;
  if (sound_ || shortcuts.lowres != stream_.decoder->lowres) {
    fresh = OpenDecoder(*stream_.stream, shortcuts.lowres);
  }
  if (fresh) {
    stream_.decoder = std::move(fresh);
  } else {
    avcodec_flush_buffers(stream_.decoder.get());
  }
  // Frame threads take it from the context with every packet.
  if (!sound_) stream_.decoder->skip_loop_filter = shortcuts.skipLoopFilter;
  queue_.Reset();
  av_frame_unref(held_.get());
  hasHeld_ = false;
  deliveredAny_ = false;
  start_ = start;
  stop_ = stop;
  expected_ = Timed() ? start : 0;
  skippedEnd_ = std::numeric_limits<std::int64_t>::min();
  soundEnd_ = start;
  soundStarted_ = false;
  skipping_.Prepare(start, stop, sound_ ? std::nullopt : schedule, references_.Readable());
}

void StreamLane::Decode(const std::atomic<bool>& abort) {
  // Sound samples are cheap to take; a picture's callback is not.
  std::optional<DeliveryThread> delivery;
  if (!sound_) {
    delivery.emplace([this](const AVFrame& frame, std::int64_t time) { CallBack(frame, time); },
                     abort);
  }
  delivery_ = delivery ? &*delivery : nullptr;
  abort_ = &abort;
  struct Detach {
    StreamLane& lane;
    ~Detach() {
      lane.delivery_ = nullptr;
      lane.abort_ = nullptr;
    }
  } detach{*this};

  AVCodecContext* decoder = stream_.decoder.get();
  bool inRange = true;
  bool ended = false;
  while (inRange && !ended) {
    // No packet: the stream has ended, and sending none drains the decoder.
    const PacketPtr packet = queue_.Pop();
    ended = !packet;
    if (abort) return;
    decoder->skip_frame = packet && Skippable(*packet) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    // A damaged packet is refused and skipped; decoding goes on with the next.
    int sent = avcodec_send_packet(decoder, packet.get());
    inRange = Receive(abort);
    if (sent == AVERROR(EAGAIN) && inRange) {
      sent = avcodec_send_packet(decoder, packet.get());
      inRange = Receive(abort);
    }
    if (packet && sent < 0) skipping_.Refused();
  }
  skipping_.Report();
  if (abort) return;
  DeliverHeld();
  if (delivery) delivery->Finish();
  queue_.Close();
}

// Frame threads take the decoder's skip_frame with each packet, and every
// other decoder has used it up by the time Receive returns: AVDISCARD_NONREF
// set just for this packet leaves out its picture alone, while the decoder
// still reads the headers the packet carries.
bool StreamLane::Skippable(const AVPacket& packet) {
  const auto timeOf = [this](std::int64_t timestamp) {
    return timestamp == AV_NOPTS_VALUE ? std::nullopt : std::optional(SourceTime(timestamp));
  };
  const bool nonReference =
      skipping_.On() && packet.data &&
      references_.NonReference({packet.data, static_cast<std::size_t>(packet.size)});
  const std::optional<std::int64_t> time = timeOf(packet.pts);
  if (!skipping_.Skip(time, nonReference, timeOf(packet.dts))) return false;
  // A picture without a time is timed after the one before it, which may
  // be one left out.
  skippedEnd_ = std::max(skippedEnd_, *time + PictureLength(packet.duration));
  return true;
}

// False once the stream has passed the stop position.
bool StreamLane::Receive(const std::atomic<bool>& abort) {
  while (!abort && avcodec_receive_frame(stream_.decoder.get(), frame_.get()) == 0) {
    const bool inRange = Take(frame_.get());
    av_frame_unref(frame_.get());
    if (!inRange) return false;
  }
  return true;
}

bool StreamLane::Take(AVFrame* frame) {
  const std::int64_t time = FrameTime(*frame);
  skipping_.Decoded(frame->best_effort_timestamp == AV_NOPTS_VALUE ? std::nullopt
                                                                   : std::optional(time));
  if (time > stop_) {
    // A range that ends before the stream's first sample still gets one,
    // the first after it: a preview at 0 of a source whose pictures begin a
    // little later shows the first picture.
    if (!hasHeld_ && !deliveredAny_) Deliver(*frame, time);
    DeliverHeld();
    return false;
  }
  if (time < start_) {
    av_frame_unref(held_.get());
    av_frame_move_ref(held_.get(), frame);
    hasHeld_ = true;
    heldTime_ = time;
    return true;
  }
  DeliverHeld();
  Deliver(*frame, time);
  return true;
}

// Packets and pictures are timed alike, so the skipping's check that the
// decoder gives the pictures of the packets sent compares like with like.
std::int64_t StreamLane::SourceTime(std::int64_t timestamp) const {
  return av_rescale_q(timestamp, stream_.stream->time_base, kUnitTimeBase) - origin_;
}

std::int64_t StreamLane::FrameTime(const AVFrame& frame) {
  std::int64_t time = std::max(expected_, skippedEnd_);
  if (frame.best_effort_timestamp != AV_NOPTS_VALUE) {
    time = SourceTime(frame.best_effort_timestamp);
  }
  expected_ = time + FrameLength(frame);
  return time;
}

std::int64_t StreamLane::FrameLength(const AVFrame& frame) const {
  if (sound_ && frame.sample_rate > 0) {
    return av_rescale(frame.nb_samples, kUnitTimeBase.den, frame.sample_rate);
  }
  return PictureLength(frame.pkt_duration);
}

// A picture's duration in the stream's time base, or the stream's picture
// time when it has none.
std::int64_t StreamLane::PictureLength(std::int64_t duration) const {
  return duration > 0 ? av_rescale_q(duration, stream_.stream->time_base, kUnitTimeBase)
                      : pictureStep_;
}

void StreamLane::Deliver(const AVFrame& frame, std::int64_t time) {
  deliveredAny_ = true;
  if (delivery_) {
    delivery_->Push(frame, time);
    return;
  }
  if (sound_) KeepSoundInTime(time);
  CallBack(frame, time);
  if (sound_) soundEnd_ += FrameLength(frame);
}

// Sound is written one sample after another, so a sample that comes later
// than the sound before it ends would be heard early: the hole before it
// (or before the first sample, from the range's start) is filled with
// silence, as a player plays it. Overlaps stay as they are. The end counts
// what was written, so holes too small to fill on their own add up.
void StreamLane::KeepSoundInTime(std::int64_t time) {
  std::int64_t due = time;
  if (!soundStarted_) {
    soundStarted_ = true;
    // Some decoders keep back their first samples (WMA, say), so the first
    // sample of a stream that starts in the range comes a little after the
    // stream's start: the lead-in goes up to the stream's start only.
    if (streamStart_ >= start_) due = std::min(time, streamStart_);
  } else if (time - soundEnd_ <= kSoundHole) {
    return;
  }
  if (due - soundEnd_ > kSoundHole) {
    // Nothing before the range's start is kept, nor anything past its end.
    const std::int64_t from = std::max(soundEnd_, start_);
    const std::int64_t to = std::min(due, stop_);
    if (to > from) DeliverSilence(from, to);
  }
  soundEnd_ = time;
}

void StreamLane::DeliverSilence(std::int64_t from, std::int64_t to) {
  SampleGrabberCallback* callback = callback_.load();
  if (!callback) return;
  for (std::int64_t at = from; at < to && !(abort_ && *abort_);) {
    const std::int64_t length = std::min(to - at, kSilencePiece);
    if (!converter_.Silence(length, &buffer_)) return;
    SilenceSample sample(buffer_);
    callback->SampleCB(static_cast<double>(at) / kUnitsPerSecond, &sample);
    at += length;
  }
}

void StreamLane::CallBack(const AVFrame& frame, std::int64_t time) {
  SampleGrabberCallback* callback = callback_.load();
  if (!callback) return;
  FrameSample sample(frame, converter_, buffer_);
  callback->SampleCB(static_cast<double>(time) / kUnitsPerSecond, &sample);
}

void StreamLane::DeliverHeld() {
  if (!hasHeld_) return;
  hasHeld_ = false;
  Deliver(*held_, heldTime_);
  av_frame_unref(held_.get());
}

}  // namespace qrf::ffmpeg
