#include "decoding/ffmpeg_stream_lane.h"

#include <optional>

namespace qrf::ffmpeg {
namespace {

constexpr double kUnitsPerSecond = static_cast<double>(QRF_UNITS_PER_SECOND);
constexpr AVRational kDefaultPictureRate{25, 1};

// Converts the frame only when the callback first asks for its bytes, so a
// sample the callback passes over (a picture the schedule skips, sound
// outside the window) costs no conversion.
class FrameSample final : public MediaSample {
 public:
  FrameSample(const AVFrame& frame, SampleConverter& converter, std::vector<std::uint8_t>& bytes)
      : frame_(frame), converter_(converter), bytes_(bytes) {}
  HRESULT GetPointer(std::uint8_t** data) override {
    if (!data) return kPointer;
    *data = Converted() ? bytes_.data() : nullptr;
    return *data ? kOk : kFail;
  }
  std::int32_t GetActualDataLength() override {
    return Converted() ? static_cast<std::int32_t>(bytes_.size()) : 0;
  }

 private:
  bool Converted() {
    if (!converted_) converted_ = converter_.Convert(frame_, &bytes_);
    return *converted_;
  }

  const AVFrame& frame_;
  SampleConverter& converter_;
  std::vector<std::uint8_t>& bytes_;
  std::optional<bool> converted_;
};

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
      converter_(converter),
      origin_(origin),
      pictureStep_(StepOf(*stream_.stream)),
      callback_(callback),
      queue_(limits),
      frame_(av_frame_alloc()),
      held_(av_frame_alloc()) {
  if (!frame_ || !held_) throw std::bad_alloc();
}

void StreamLane::Prepare(std::int64_t start, std::int64_t stop) {
  // Some sound decoders keep state a flush does not reset (the AC-3
  // decoder's dither), so how far an interrupted run got would change the
  // next run's sound: each run starts from a fresh one. Pictures come out of
  // a flushed decoder as from a fresh one.
  CodecPtr fresh;
  if (stream_.stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
    fresh = OpenDecoder(*stream_.stream);
  }
  if (fresh) {
    stream_.decoder = std::move(fresh);
  } else {
    avcodec_flush_buffers(stream_.decoder.get());
  }
  queue_.Reset();
  av_frame_unref(held_.get());
  hasHeld_ = false;
  deliveredAny_ = false;
  start_ = start;
  stop_ = stop;
  expected_ = start;
}

void StreamLane::Decode(const std::atomic<bool>& abort) {
  // Sound samples are cheap to take; a picture's callback is not.
  std::optional<DeliveryThread> delivery;
  if (stream_.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
    delivery.emplace([this](const AVFrame& frame, std::int64_t time) { CallBack(frame, time); },
                     abort);
  }
  delivery_ = delivery ? &*delivery : nullptr;
  struct Detach {
    DeliveryThread*& pointer;
    ~Detach() { pointer = nullptr; }
  } detach{delivery_};

  AVCodecContext* decoder = stream_.decoder.get();
  bool inRange = true;
  bool ended = false;
  while (inRange && !ended) {
    // No packet: the stream has ended, and sending none drains the decoder.
    const PacketPtr packet = queue_.Pop();
    ended = !packet;
    if (abort) return;
    // A damaged packet is refused and skipped; decoding goes on with the next.
    const int sent = avcodec_send_packet(decoder, packet.get());
    inRange = Receive(abort);
    if (sent == AVERROR(EAGAIN) && inRange) {
      avcodec_send_packet(decoder, packet.get());
      inRange = Receive(abort);
    }
  }
  if (abort) return;
  DeliverHeld();
  if (delivery) delivery->Finish();
  queue_.Close();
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

std::int64_t StreamLane::FrameTime(const AVFrame& frame) {
  std::int64_t time = expected_;
  if (frame.best_effort_timestamp != AV_NOPTS_VALUE) {
    time = av_rescale_q(frame.best_effort_timestamp, stream_.stream->time_base, kUnitTimeBase) -
           origin_;
  }
  std::int64_t length = pictureStep_;
  if (stream_.stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && frame.sample_rate > 0) {
    length = av_rescale(frame.nb_samples, kUnitTimeBase.den, frame.sample_rate);
  } else if (frame.pkt_duration > 0) {
    length = av_rescale_q(frame.pkt_duration, stream_.stream->time_base, kUnitTimeBase);
  }
  expected_ = time + length;
  return time;
}

void StreamLane::Deliver(const AVFrame& frame, std::int64_t time) {
  deliveredAny_ = true;
  if (delivery_) {
    delivery_->Push(frame, time);
  } else {
    CallBack(frame, time);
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
