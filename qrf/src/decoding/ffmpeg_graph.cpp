// The decoding graph on FFmpeg: one reading thread demuxes the source into
// bounded per-stream queues, and one decoding thread per stream delivers the
// samples of the current range to the grabbers' callbacks. A run ends by
// itself once every stream has passed the stop position or the end of the
// file; a stop (or a new range while running) ends it at once, with the
// reading interrupted through FFmpeg's interrupt callback (and the container
// reopened before the next run when that cut a read short).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "decoding/borders/ffmpeg_border_sampling.h"
#include "decoding/conversion/ffmpeg_sample_conversion.h"
#include "decoding/decoding_graph.h"
#include "decoding/ffmpeg_handles.h"
#include "decoding/shortcuts/decoder_shortcuts.h"
#include "decoding/shortcuts/decoding_switches.h"
#include "decoding/shortcuts/progressive_stream.h"
#include "decoding/source/ffmpeg_packet_queue.h"
#include "decoding/source/ffmpeg_source.h"
#include "decoding/source/ffmpeg_stream_lane.h"

namespace qrf {
namespace {

using namespace ffmpeg;

constexpr PacketQueue::Limits kPictureQueue{64, 32 << 20};
constexpr PacketQueue::Limits kSoundQueue{256, 4 << 20};

// Seeking back from the start in steps that double from this, when the
// picture stream does not begin with a key picture at or before the start.
constexpr std::int64_t kFirstSeekLead = 10'000'000;
constexpr int kSeekAttempts = 6;
// Packets read after a seek while looking for the first key picture.
constexpr PacketQueue::Limits kKeySearch{4096, 32 << 20};
// Key pictures measured for black borders: enough that dark scenes and
// fades among them are outvoted, few enough to cost a long conversion
// nothing and a short one little.
constexpr int kBorderSamples = 10;

class FfmpegGraph final : public DecodingGraph {
 public:
  FfmpegGraph() = default;
  ~FfmpegGraph() override { Stop(); }
  FfmpegGraph(const FfmpegGraph&) = delete;
  FfmpegGraph& operator=(const FfmpegGraph&) = delete;

  ResultCode Open(const std::string& path, bool conversionMode);

  void SetCallback(Grabber grabber, SampleGrabberCallback* callback) override {
    (grabber == Grabber::Video ? videoCallback_ : audioCallback_).store(callback);
  }
  PictureFormat VideoFormat() override { return pictures_->Format(); }
  ResultCode ChooseSoundTrack(int number) override;
  ResultCode SoundFormat(PcmFormat* format) override;

  ResultCode SetPositions(std::int64_t current, std::int64_t stop) override;
  void SetSlotSchedule(const SlotSchedule& schedule) override;
  void SetPictureDetail(const PictureRequest& request, bool exact) override;
  double PictureInterval() override;
  std::optional<std::int64_t> Duration() override;
  PictureBorders FindBorders(std::int64_t start, std::int64_t stop) override;

  ResultCode Run() override;
  void Stop() override;
  bool WaitForCompletion(std::int32_t timeoutMs) override;
  bool WaitForPicture(std::int32_t timeoutMs) override;

 private:
  static int Interrupted(void* opaque) {
    auto* graph = static_cast<FfmpegGraph*>(opaque);
    if (!graph->abort_.load()) return 0;
    graph->readCutShort_ = true;
    return 1;
  }
  AVIOInterruptCB Interrupt() { return {&FfmpegGraph::Interrupted, this}; }

  std::vector<StreamLane*> Lanes();
  ResultCode ReopenIfCutShort();
  // The first key picture's packet from the seek's landing place on.
  PacketPtr ReadKeyPacket();
  ResultCode RunLocked();
  void StopLocked();
  void Read();
  std::vector<PacketPtr> SeekToStart();
  bool PassedFirstKey(const std::optional<std::int64_t>& keyTime) const;
  std::vector<PacketPtr> ReadFromFirstPacket(std::vector<PacketPtr> timed);
  void SeekTo(std::int64_t target);
  std::optional<std::int64_t> ReadToKeyPicture(std::vector<PacketPtr>* readAhead);
  void Forward(PacketPtr packet);
  void UseSound(DecodableStream stream);
  bool IsVideo(const StreamLane* lane) const { return video_ && lane == &*video_; }
  void DeliverStill();
  void LaneFinished(bool pictures);
  template <typename Ready>
  void WaitFor(std::int32_t timeoutMs, Ready ready);

  std::atomic<bool> abort_{false};
  // Set when the interrupt callback cut a read short during the last run.
  std::atomic<bool> readCutShort_{false};
  std::string path_;
  std::atomic<SampleGrabberCallback*> videoCallback_{nullptr};
  std::atomic<SampleGrabberCallback*> audioCallback_{nullptr};
  OpenedSource source_;
  std::int64_t origin_ = 0;
  std::optional<PictureConverter> pictures_;
  // What opening the source said: why a job gets no sound.
  ResultCode opened_ = kOk;
  bool conversion_ = false;
  // The sound stream opening chose, for a job that takes the default; -1: none.
  int defaultSound_ = -1;
  std::optional<SoundConverter> sound_;
  std::optional<StreamLane> video_;  // none for a still picture
  std::vector<std::uint8_t> stillBytes_;
  std::optional<StreamLane> audio_;

  // Run, Stop and SetPositions come from the host and worker threads.
  std::mutex control_;
  std::int64_t start_ = 0;
  std::int64_t stop_ = 0;
  std::optional<SlotSchedule> schedule_;
  DecoderShortcuts shortcuts_;
  std::vector<std::thread> threads_;

  // Written with control_ held as well; the waits read them with state_ only.
  std::mutex state_;
  std::condition_variable stateChanged_;
  bool running_ = false;
  bool completed_ = false;
  bool pictureDelivered_ = false;
  int lanesLeft_ = 0;
};

ResultCode FfmpegGraph::Open(const std::string& path, bool conversionMode) {
  path_ = path;
  conversion_ = conversionMode;
  const ResultCode opened = OpenSource(path, conversionMode, Interrupt(), &source_);
  if (Failed(opened) && !SoundMissing(opened)) return opened;
  opened_ = opened;
  const AVFormatContext& format = *source_.format;
  if (format.start_time != AV_NOPTS_VALUE) {
    origin_ = av_rescale_q(format.start_time, AV_TIME_BASE_Q, kUnitTimeBase);
  }
  // Sized and turned as a player shows the pictures, so every size the job
  // works out is in displayed pixels and its rotation turns the upright
  // picture; the one scaling step makes the pixels square.
  if (source_.still) {
    const AVFrame& still = *source_.still;
    pictures_.emplace(DisplayedWidth(still.width, still.sample_aspect_ratio), still.height);
  } else {
    const AVCodecContext& picture = *source_.video.decoder;
    const AVFieldOrder fields = source_.video.stream->codecpar->field_order;
    pictures_.emplace(DisplayedWidth(picture.width, PixelAspect(source_.video)), picture.height,
                      DisplayTurn(*source_.video.stream),
                      fields != AV_FIELD_UNKNOWN && fields != AV_FIELD_PROGRESSIVE);
    video_.emplace(std::move(source_.video), *pictures_, origin_, videoCallback_, kPictureQueue);
  }
  if (source_.audio.stream) {
    defaultSound_ = source_.audio.stream->index;
    UseSound(std::move(source_.audio));
  }
  return opened;
}

void FfmpegGraph::UseSound(DecodableStream stream) {
  audio_.reset();
  const AVCodecContext& sound = *stream.decoder;
  sound_.emplace(sound.ch_layout, sound.sample_rate);
  audio_.emplace(std::move(stream), *sound_, origin_, audioCallback_, kSoundQueue);
}

ResultCode FfmpegGraph::ChooseSoundTrack(int number) {
  std::lock_guard control(control_);
  // The lanes change under a stopped graph only.
  StopLocked();
  if (number == 0) {
    if (audio_ && audio_->StreamIndex() == defaultSound_) return kOk;
    if (defaultSound_ < 0) {
      audio_.reset();
      sound_.reset();
      return kOk;
    }
    const AVStream& stream = *source_.format->streams[defaultSound_];
    CodecPtr decoder = OpenDecoder(stream);
    if (!decoder) return kNoAudio;
    UseSound({source_.format->streams[defaultSound_], std::move(decoder)});
    return kOk;
  }
  // A preview graph has no audio grabber.
  if (!conversion_) return kNoAudio;
  DecodableStream track;
  if (const ResultCode found = OpenSoundTrack(*source_.format, number, &track); Failed(found)) {
    return found;
  }
  if (!audio_ || audio_->StreamIndex() != track.stream->index) UseSound(std::move(track));
  return kOk;
}

std::vector<StreamLane*> FfmpegGraph::Lanes() {
  std::vector<StreamLane*> lanes;
  if (video_) lanes.push_back(&*video_);
  if (audio_) lanes.push_back(&*audio_);
  return lanes;
}

ResultCode FfmpegGraph::SoundFormat(PcmFormat* format) {
  // A preview graph has no audio grabber.
  if (!sound_) return Failed(opened_) ? opened_ : kNoAudio;
  *format = sound_->Format();
  return kOk;
}

std::optional<std::int64_t> FfmpegGraph::Duration() {
  const std::int64_t length = source_.format->duration;
  if (length == AV_NOPTS_VALUE || length <= 0) return std::nullopt;
  return av_rescale_q(length, AV_TIME_BASE_Q, kUnitTimeBase);
}

ResultCode FfmpegGraph::SetPositions(std::int64_t current, std::int64_t stop) {
  std::lock_guard control(control_);
  // A running graph goes on from the new position.
  const bool wasRunning = running_;
  StopLocked();
  start_ = std::max<std::int64_t>(current, 0);
  stop_ = stop;
  schedule_.reset();
  shortcuts_ = {};
  return wasRunning ? RunLocked() : kOk;
}

void FfmpegGraph::SetSlotSchedule(const SlotSchedule& schedule) {
  std::lock_guard control(control_);
  schedule_ = schedule;
}

void FfmpegGraph::SetPictureDetail(const PictureRequest& request, bool exact) {
  std::lock_guard control(control_);
  shortcuts_ = {};
  if (exact || EveryPictureInFull() || !video_) return;
  const AVCodecContext& decoder = video_->Decoder();
  PictureShrink shrink = pictures_->ShrinkOf(request, decoder.width, decoder.height);
  shrink.interlaced = !DeclaredProgressive(*video_->Stream().codecpar);
  shortcuts_ = ShortcutsFor(decoder.codec_id, shrink);
}

double FfmpegGraph::PictureInterval() {
  // A still picture is shown for the whole source.
  if (!video_) {
    return static_cast<double>(Duration().value_or(0)) / static_cast<double>(kUnitTimeBase.den);
  }
  return static_cast<double>(video_->PictureStep()) / static_cast<double>(kUnitTimeBase.den);
}

ResultCode FfmpegGraph::Run() {
  std::lock_guard control(control_);
  return RunLocked();
}

void FfmpegGraph::Stop() {
  std::lock_guard control(control_);
  StopLocked();
}

ResultCode FfmpegGraph::ReopenIfCutShort() {
  if (!readCutShort_) return kOk;
  const std::vector<StreamLane*> lanes = Lanes();
  std::vector<int> indices;
  for (StreamLane* lane : lanes) indices.push_back(lane->StreamIndex());
  if (const ResultCode reopened = ReopenContainer(path_, Interrupt(), &source_); Failed(reopened)) {
    return reopened;
  }
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    lanes[i]->Rebind(source_.format->streams[indices[i]]);
  }
  readCutShort_ = false;
  return kOk;
}

// The graph's own container, read between runs: a second one opened for
// this would cost more than the few key pictures read from it.
PictureBorders FfmpegGraph::FindBorders(std::int64_t start, std::int64_t stop) {
  std::lock_guard control(control_);
  // A still picture has nothing to compare with.
  if (!video_) return {};
  const bool wasRunning = running_;
  StopLocked();
  abort_ = false;  // nothing interrupts these reads
  PictureBorders found;
  if (!Failed(ReopenIfCutShort())) {
    const std::int64_t end = std::max(start, std::min(stop, Duration().value_or(stop)));
    BorderSampling sampling(video_->Stream());
    for (int i = 0; i < kBorderSamples; ++i) {
      SeekTo(start + (end - start) * (2 * i + 1) / (2 * kBorderSamples));
      if (const PacketPtr key = ReadKeyPacket()) sampling.Measure(*key);
    }
    found =
        pictures_->ShownBorders(sampling.Agreed(), sampling.StoredWidth(), sampling.StoredHeight());
  }
  abort_ = true;
  if (wasRunning) RunLocked();
  return found;
}

PacketPtr FfmpegGraph::ReadKeyPacket() {
  const int index = video_->StreamIndex();
  std::size_t bytes = 0;
  for (std::size_t packets = 0; packets < kKeySearch.packets && bytes < kKeySearch.bytes;
       ++packets) {
    PacketPtr packet(av_packet_alloc());
    if (!packet || av_read_frame(source_.format.get(), packet.get()) < 0) return nullptr;
    bytes += static_cast<std::size_t>(packet->size);
    if (packet->stream_index == index && (packet->flags & AV_PKT_FLAG_KEY)) return packet;
  }
  return nullptr;
}

ResultCode FfmpegGraph::RunLocked() {
  if (running_) return kOk;
  const std::vector<StreamLane*> lanes = Lanes();
  abort_ = false;
  if (const ResultCode reopened = ReopenIfCutShort(); Failed(reopened)) return reopened;
  for (StreamLane* lane : lanes) {
    lane->Prepare(start_, stop_, schedule_, IsVideo(lane) ? shortcuts_ : DecoderShortcuts{});
  }
  pictures_->DecodedSmaller(video_ ? video_->Lowres() : 0);
  pictures_->HalveFirst(shortcuts_.halved);
  if (video_ && schedule_ && DecodeCountsWanted()) {
    std::fprintf(stderr, "qrf decoding: lowres %d, skip_loop_filter %d, halved %d\n",
                 video_->Lowres(), static_cast<int>(video_->Decoder().skip_loop_filter),
                 shortcuts_.halved ? 1 : 0);
  }
  {
    std::lock_guard state(state_);
    running_ = true;
    completed_ = false;
    pictureDelivered_ = false;
    lanesLeft_ = static_cast<int>(lanes.size()) + (video_ ? 0 : 1);
  }
  try {
    for (StreamLane* lane : lanes) {
      threads_.emplace_back([this, lane] {
        try {
          lane->Decode(abort_);
        } catch (const std::bad_alloc&) {
          lane->Queue().Close();  // the stream ends here
        }
        if (!abort_) LaneFinished(IsVideo(lane));
      });
    }
    if (!video_) {
      threads_.emplace_back([this] {
        DeliverStill();
        if (!abort_) LaneFinished(true);
      });
    }
    threads_.emplace_back([this] { Read(); });
  } catch (const std::system_error&) {
    StopLocked();
    return kFail;
  }
  return kOk;
}

void FfmpegGraph::StopLocked() {
  abort_ = true;
  for (StreamLane* lane : Lanes()) lane->Queue().Close();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  std::lock_guard state(state_);
  running_ = false;
  stateChanged_.notify_all();
}

// The one picture of a source without video, at the range's start.
void FfmpegGraph::DeliverStill() {
  SampleGrabberCallback* callback = videoCallback_.load();
  if (!callback) return;
  FrameSample sample(*source_.still, *pictures_, stillBytes_);
  callback->SampleCB(static_cast<double>(start_) / static_cast<double>(kUnitTimeBase.den), &sample);
}

void FfmpegGraph::LaneFinished(bool pictures) {
  std::lock_guard state(state_);
  if (pictures) pictureDelivered_ = true;
  if (--lanesLeft_ == 0) completed_ = true;
  stateChanged_.notify_all();
}

template <typename Ready>
void FfmpegGraph::WaitFor(std::int32_t timeoutMs, Ready ready) {
  std::unique_lock state(state_);
  if (timeoutMs < 0) {
    stateChanged_.wait(state, ready);
  } else {
    stateChanged_.wait_for(state, std::chrono::milliseconds(timeoutMs), ready);
  }
}

bool FfmpegGraph::WaitForCompletion(std::int32_t timeoutMs) {
  WaitFor(timeoutMs, [this] { return completed_ || !running_; });
  std::lock_guard state(state_);
  return completed_;
}

bool FfmpegGraph::WaitForPicture(std::int32_t timeoutMs) {
  WaitFor(timeoutMs, [this] { return pictureDelivered_ || !running_; });
  std::lock_guard state(state_);
  return pictureDelivered_;
}

void FfmpegGraph::Read() {
  for (PacketPtr& packet : SeekToStart()) Forward(std::move(packet));
  const std::vector<StreamLane*> lanes = Lanes();
  auto allClosed = [&lanes] {
    return std::all_of(lanes.begin(), lanes.end(),
                       [](StreamLane* lane) { return lane->Queue().Closed(); });
  };
  // A read error, the end of the file and an interruption all end the run's
  // reading; the decoders finish what they have.
  while (!abort_ && !allClosed()) {
    PacketPtr packet(av_packet_alloc());
    if (!packet || av_read_frame(source_.format.get(), packet.get()) < 0) break;
    Forward(std::move(packet));
  }
  for (StreamLane* lane : lanes) lane->Queue().End();
}

// Some formats (MPEG program streams) seek by time stamps alone and land
// after the key picture the start needs, and some (FLV without an index,
// RealMedia) cannot seek by time at all; seeking further back until the
// picture stream has a key picture at or before the start mends both. The
// last attempt goes back to the first packet.
std::vector<PacketPtr> FfmpegGraph::SeekToStart() {
  if (!video_) {
    SeekTo(start_);
    return {};
  }
  if (!video_->Timed()) return ReadFromFirstPacket({});
  std::int64_t lead = 0;
  for (int attempt = 1;; ++attempt) {
    const std::int64_t target =
        attempt == kSeekAttempts ? 0 : std::max<std::int64_t>(start_ - lead, 0);
    SeekTo(target);
    std::vector<PacketPtr> readAhead;
    const std::optional<std::int64_t> keyTime = ReadToKeyPicture(&readAhead);
    if (abort_ || (keyTime && *keyTime <= start_)) return readAhead;
    if (target == 0 && PassedFirstKey(keyTime)) return ReadFromFirstPacket(std::move(readAhead));
    if (target == 0) return readAhead;
    lead = lead == 0 ? kFirstSeekLead : lead * 2;
  }
}

// Time 0 is the earliest time of any stream, but a stream decoded ahead of
// its times (H.264 with B pictures in MPEG-TS: its first packet's decoding
// time lies before the sound's first time) starts before that: a seek by
// time to 0 lands after its first key picture, losing a whole group. Only
// formats whose times may jump (MPEG program and transport streams, FLV)
// seek by searching times so; they are read packet by packet from any
// byte, where others (AVI) keep state a seek by byte would leave wrong.
bool FfmpegGraph::PassedFirstKey(const std::optional<std::int64_t>& keyTime) const {
  if (!(source_.format->iformat->flags & AVFMT_TS_DISCONT)) return false;
  return !keyTime || *keyTime > std::max(start_, video_->StreamStart());
}

// The packets from the first one on, by byte, up to the first key picture;
// `timed` when the format cannot seek by byte.
std::vector<PacketPtr> FfmpegGraph::ReadFromFirstPacket(std::vector<PacketPtr> timed) {
  if (av_seek_frame(source_.format.get(), -1, source_.dataStart, AVSEEK_FLAG_BYTE) < 0) {
    return timed;
  }
  std::vector<PacketPtr> readAhead;
  ReadToKeyPicture(&readAhead);
  return readAhead;
}

// By time where the format can; otherwise to the byte at the same fraction
// of the file's length, which is checked like any other landing place.
void FfmpegGraph::SeekTo(std::int64_t target) {
  AVFormatContext* format = source_.format.get();
  const std::int64_t stamp = av_rescale_q(target + origin_, kUnitTimeBase, AV_TIME_BASE_Q);
  if (avformat_seek_file(format, -1, INT64_MIN, stamp, stamp, 0) >= 0 ||
      av_seek_frame(format, -1, stamp, AVSEEK_FLAG_BACKWARD) >= 0) {
    return;
  }
  std::int64_t position = source_.dataStart;
  const std::int64_t size = avio_size(format->pb);
  const std::optional<std::int64_t> length = Duration();
  if (target > 0 && size > position && length) {
    const double fraction =
        std::min(1.0, static_cast<double>(target) / static_cast<double>(*length));
    position += static_cast<std::int64_t>(fraction * static_cast<double>(size - position));
  }
  av_seek_frame(format, -1, position, AVSEEK_FLAG_BYTE);
}

// The time of the first key picture after a seek, reading (and keeping) the
// packets up to it; none when no key picture comes soon. A key picture that
// carries no time passes for one at the start.
std::optional<std::int64_t> FfmpegGraph::ReadToKeyPicture(std::vector<PacketPtr>* readAhead) {
  const AVStream& stream = *source_.format->streams[video_->StreamIndex()];
  const auto time = [&](std::int64_t timestamp) {
    return av_rescale_q(timestamp, stream.time_base, kUnitTimeBase) - origin_;
  };
  std::size_t bytes = 0;
  std::optional<std::int64_t> keyDecodeTime;
  while (!abort_ && readAhead->size() < kKeySearch.packets && bytes < kKeySearch.bytes) {
    PacketPtr packet(av_packet_alloc());
    if (!packet || av_read_frame(source_.format.get(), packet.get()) < 0) break;
    const AVPacket& read = *readAhead->emplace_back(std::move(packet));
    bytes += static_cast<std::size_t>(read.size);
    if (read.stream_index != stream.index) continue;
    if (keyDecodeTime) {
      // AVI times only B pictures: a referenced picture is shown when the
      // next one is decoded, after the B pictures between them, which
      // after a key picture may refer to pictures before it.
      if (read.pts == AV_NOPTS_VALUE && read.dts != AV_NOPTS_VALUE) return time(read.dts);
      continue;
    }
    if (!(read.flags & AV_PKT_FLAG_KEY)) continue;
    if (read.pts != AV_NOPTS_VALUE) return time(read.pts);
    if (read.dts == AV_NOPTS_VALUE) return start_;
    if (stream.codecpar->video_delay == 0) return time(read.dts);
    keyDecodeTime = time(read.dts);
  }
  // Shown after the pictures decoded before it but shown earlier.
  if (keyDecodeTime) return *keyDecodeTime + stream.codecpar->video_delay * video_->PictureStep();
  return std::nullopt;
}

// Packets of the other streams are dropped here.
void FfmpegGraph::Forward(PacketPtr packet) {
  const int index = packet->stream_index;
  if (video_ && video_->StreamIndex() == index) {
    video_->Queue().Push(std::move(packet));
  } else if (audio_ && audio_->StreamIndex() == index) {
    audio_->Queue().Push(std::move(packet));
  }
}

}  // namespace

std::unique_ptr<DecodingGraph> RenderSourceFile(const std::string& utf8Path, bool conversionMode,
                                                ResultCode* status) {
  static std::once_flag quiet;
  // The library keeps no log; FFmpeg would otherwise write to stderr.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  try {
    auto graph = std::make_unique<FfmpegGraph>();
    const ResultCode opened = graph->Open(utf8Path, conversionMode);
    *status = opened;
    if (Failed(opened) && !SoundMissing(opened)) return nullptr;
    return graph;
  } catch (const std::bad_alloc&) {
    *status = FromAvError(AVERROR(ENOMEM));
    return nullptr;
  }
}

}  // namespace qrf
