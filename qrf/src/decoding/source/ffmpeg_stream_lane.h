// One stream of a running graph: decodes the packets the reading thread
// queues for it and hands the samples of the range to its grabber's
// callback, one at a time, on its own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

#include "decoding/conversion/ffmpeg_sample_conversion.h"
#include "decoding/decoding_graph.h"
#include "decoding/reference_pictures/ffmpeg_reference_pictures.h"
#include "decoding/shortcuts/decoder_shortcuts.h"
#include "decoding/shortcuts/undue_picture_skipping.h"
#include "decoding/source/ffmpeg_delivery_thread.h"
#include "decoding/source/ffmpeg_packet_queue.h"
#include "decoding/source/ffmpeg_source.h"

namespace qrf::ffmpeg {

class StreamLane {
 public:
  // `origin` (100-ns units) is the container's start, time 0 of the samples.
  StreamLane(DecodableStream stream, SampleConverter& converter, std::int64_t origin,
             const std::atomic<SampleGrabberCallback*>& callback, PacketQueue::Limits limits);

  int StreamIndex() const { return stream_.stream->index; }
  // How long a picture lasts when the decoder does not say (100-ns units).
  std::int64_t PictureStep() const { return pictureStep_; }
  PacketQueue& Queue() { return queue_; }
  // Where the stream's first sample lies, as the container says (100-ns
  // units from the origin); the latest time when it does not say.
  std::int64_t StreamStart() const { return streamStart_; }
  // False for a stream whose packets carry no times (raw H.264): its
  // samples are timed by counting from the first packet.
  bool Timed() const { return streamStart_ != std::numeric_limits<std::int64_t>::max(); }

  // The same stream of a reopened container.
  void Rebind(AVStream* stream) { stream_.stream = stream; }
  // Before a run: forgets what was decoded and takes the new range, and for
  // pictures the callback's schedule (see DecodingGraph::SetSlotSchedule;
  // none when it takes every picture) and the decoder's shortcuts.
  void Prepare(std::int64_t start, std::int64_t stop, const std::optional<SlotSchedule>& schedule,
               const DecoderShortcuts& shortcuts = {});
  const AVCodecContext& Decoder() const { return *stream_.decoder; }
  const AVStream& Stream() const { return *stream_.stream; }
  // How much smaller than their stored size the decoder gives pictures.
  int Lowres() const { return stream_.decoder->lowres; }
  // The decoding thread: returns once the stream has passed the stop
  // position or ended (its queue is closed then), or when `abort` is set.
  void Decode(const std::atomic<bool>& abort);

 private:
  bool Skippable(const AVPacket& packet);
  bool Receive(const std::atomic<bool>& abort);
  bool Take(AVFrame* frame);
  // A stream timestamp on the source's timeline, in 100-ns units.
  std::int64_t SourceTime(std::int64_t timestamp) const;
  std::int64_t FrameTime(const AVFrame& frame);
  std::int64_t FrameLength(const AVFrame& frame) const;
  std::int64_t PictureLength(std::int64_t duration) const;
  void Deliver(const AVFrame& frame, std::int64_t time);
  void CallBack(const AVFrame& frame, std::int64_t time);
  void DeliverHeld();
  void KeepSoundInTime(std::int64_t time);
  void DeliverSilence(std::int64_t from, std::int64_t to);

  DecodableStream stream_;
  const bool sound_;
  SampleConverter& converter_;
  const std::int64_t origin_;
  const std::int64_t pictureStep_;
  // Where the stream's first packet lies, as the container says; the
  // latest time when it does not say.
  const std::int64_t streamStart_;
  const std::atomic<SampleGrabberCallback*>& callback_;
  PacketQueue queue_;
  ReferencePictures references_;
  UnduePictureSkipping skipping_;
  FramePtr frame_;
  // The last sample before the start, held back until it is known to be the
  // one that covers the start.
  FramePtr held_;
  bool hasHeld_ = false;
  std::int64_t heldTime_ = 0;
  bool deliveredAny_ = false;
  std::int64_t start_ = 0;
  std::int64_t stop_ = 0;
  std::int64_t expected_ = 0;  // time of a sample that carries none
  // End of the latest picture left undecoded: the decoder gives a picture
  // without a time (the referenced one it holds at the end of an AVI) only
  // after every picture shown before it.
  std::int64_t skippedEnd_ = std::numeric_limits<std::int64_t>::min();
  // Where the sound delivered so far ends on the source's timeline; from the
  // range's start until the first sound sample comes.
  std::int64_t soundEnd_ = 0;
  bool soundStarted_ = false;
  std::vector<std::uint8_t> buffer_;
  // Pictures reach the callback through it during a run.
  DeliveryThread* delivery_ = nullptr;
  // The run's abort flag, while Decode runs.
  const std::atomic<bool>* abort_ = nullptr;
};

}  // namespace qrf::ffmpeg
