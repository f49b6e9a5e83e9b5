#include "job/conversion_job.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/sample_capture.h"
#include "container/container.h"
#include "core/host_messages.h"
#include "job/library_state.h"
#include "job/transcoder.h"
#include "pictures/frame_coding.h"
#include "pictures/image_geometry.h"
#include "pictures/job_context.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "sound/audio_coding_thread.h"
#include "sound/loudness_levelling.h"

namespace qrf {
namespace {

constexpr std::int32_t kWaitStepMs = 500;
constexpr std::size_t kAudioCopyPiece = 4096;
constexpr std::size_t kVideoCopyPiece = 1000;
constexpr std::size_t kSilencePiece = 1 << 16;
constexpr double kUnitsPerSecond = static_cast<double>(QRF_UNITS_PER_SECOND);

bool IsRunning() { return g_runState.load() == Running; }

// Where a disk has less room than this, a write that failed there failed
// for want of room: a failing write fills the disk to its last blocks first.
constexpr std::uint64_t kFullDiskRoom = 1 << 20;

// A write of the temporary files failed, on another thread: its errno is
// gone, but a full disk still shows.
ResultCode TemporaryWriteFailure() {
  struct statvfs disk {};
  if (::statvfs(platform::PrivateTempFolder().c_str(), &disk) != 0) return kFail;
  const std::uint64_t room = std::uint64_t{disk.f_bavail} * disk.f_frsize;
  return room < kFullDiskRoom ? kTempFull : kFail;
}

// A step that writes the destination failed; errno tells why.
ResultCode DestinationFailure() { return errno == ENOSPC || errno == EDQUOT ? kOutputFull : kFail; }

struct Range {
  std::int64_t start = 0;
  std::int64_t stop = 0;
};

// An empty request (end not after start) converts nothing at the start, or
// at the end when the start lies beyond it.
Range WorkOutRange(DecodingGraph& graph) {
  const std::optional<std::int64_t> known = graph.Duration();
  if (!known) return {};
  const std::int64_t duration = *known;
  const std::int64_t start = g_params.startTime;
  const std::int64_t end = g_params.endTime;
  if (end > start) return {start, end};
  return duration > start ? Range{start, start} : Range{duration, duration};
}

bool PassedStop(double sampleTime, std::int64_t stop) {
  return static_cast<std::int64_t>(sampleTime * kUnitsPerSecond) >= stop;
}

enum class CopyEnd { Complete, Stopped, Error };

// Copies from the current position to the end. A stoppable copy looks at
// the job state after every full piece.
CopyEnd CopyStream(std::FILE* from, std::FILE* to, std::size_t piece, bool stoppable) {
  std::vector<char> buffer(piece);
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, piece, from);
    if (got && std::fwrite(buffer.data(), 1, got, to) != got) return CopyEnd::Error;
    if (got < piece) return std::ferror(from) ? CopyEnd::Error : CopyEnd::Complete;
    if (stoppable && !IsRunning()) return CopyEnd::Stopped;
  }
}

void Close(std::FILE*& file) {
  if (file) std::fclose(file);
  file = nullptr;
}

// fclose flushes what is still buffered, so its failure loses data.
bool CloseChecked(std::FILE*& file) {
  const bool ok = std::fclose(file) == 0;
  file = nullptr;
  return ok;
}

enum class Ending { Finished, Stopped, Failed };

// One job: the temporary files, the destination and the steps that fill them.
class ConversionJob {
 public:
  ConversionJob() : window_(g_params.hostWindow), recordSettings_(RecordSettingsFor(g_params)) {}
  ~ConversionJob() { CloseFiles(); }
  ConversionJob(const ConversionJob&) = delete;
  ConversionJob& operator=(const ConversionJob&) = delete;

  Ending Convert();
  void Finish();   // keeps the destination
  void Discard();  // leaves nothing behind
  platform::HostWindow window() const { return window_; }

 private:
  ResultCode SetUp();
  ResultCode OpenTemporaryFiles();
  // What is cut off the pictures before they are fitted.
  PictureBorders BordersFor(const PictureFormat& pictures);
  void PrepareVideoCapture(const PictureFormat& pictures);
  // How much of the source the range covers (100-ns units); nothing when
  // the source's duration is unknown.
  std::optional<std::int64_t> CoveredLength();
  std::int64_t ExpectedRecords(int recordsPerSecond);
  ResultCode PrepareAudioCapture();
  ResultCode CaptureSilence();
  // Appends `frames` of silence to ".audio", as if the graph had delivered them.
  ResultCode AppendSilence(std::int64_t frames);
  // Seconds of sound captured so far.
  double CapturedSoundLength() const;
  ResultCode PadSoundToPictures();
  void WaitForRange();
  ResultCode FinishAudioFile();
  // ".audio", finished, into the output's sound; false when that failed.
  bool CodeSound();
  ResultCode WriteAudioPart();
  ResultCode WriteVideoHeader();
  Ending Fail(ResultCode code);
  void DetachFiles();
  void CloseFiles();

  const platform::HostWindow window_;
  const RecordSettings recordSettings_;
  FieldLimits fieldLimits_;
  DecodingGraph* graph_ = nullptr;
  TempPaths paths_;
  std::string destinationPath_;
  std::FILE* audio_ = nullptr;
  std::FILE* video_ = nullptr;
  std::FILE* destination_ = nullptr;
  Range range_;
  PcmFormat audioFormat_;
  // Turns ".audio" into the output's sound while it is captured; none when
  // the sound is levelled, which codes it once it is whole.
  std::unique_ptr<AudioCodingThread> audioCoding_;
};

Ending ConversionJob::Fail(ResultCode code) {
  PostFailure(window_, FAIL_RESULT, code);
  return Ending::Failed;
}

Ending ConversionJob::Convert() {
  if (const ResultCode hr = SetUp(); Failed(hr)) return Fail(hr);
  WaitForRange();
  // The run may still end by itself. Stopping it then waits for a callback
  // still in progress, and none starts afterwards: from here on the capture
  // objects' fields and the temporary files are the loop's alone, however
  // long a callback takes.
  graph_->WaitForCompletion(kWaitStepMs);
  graph_->Stop();

  // A capture object that could not write, or the sound conversion, also
  // asked for a stop: that is a failure of the job, not the host's stop.
  // Each sets its flag before asking, so reading the state first cannot
  // take such a stop for the host's.
  const bool stopped = !IsRunning();
  if (VideoCapture.writeFailed.load() || AudioCapture.writeFailed.load() ||
      (audioCoding_ && audioCoding_->failed())) {
    return Fail(TemporaryWriteFailure());
  }
  if (stopped) return Ending::Stopped;
  // The file plays as long as the longer of pictures and sound: the last
  // picture is held to the sound's end, the sound padded with silence to
  // the last record's end.
  VideoCapture.FinishSchedule(CapturedSoundLength());
  if (VideoCapture.writeFailed.load()) return Fail(TemporaryWriteFailure());
  if (!IsRunning()) return Ending::Failed;  // a record that cannot fit, announced
  if (VideoCapture.recordsWritten.load() == 0) return Fail(QRF_E_NO_PICTURES);
  // The range gave fewer records than expected, so the smoothed ones weigh
  // more: the rate is too low for this video after all.
  if (TooManySmoothed(VideoCapture.smoothedRecords.load(), VideoCapture.recordsWritten.load())) {
    PostFailure(window_, FAIL_RATE_TOO_LOW, 0);
    return Ending::Failed;
  }

  if (Failed(PadSoundToPictures()) || Failed(FinishAudioFile()) || !CodeSound()) {
    // Levelled coding gives up on the host's stop.
    if (!IsRunning()) return Ending::Stopped;
    return Fail(TemporaryWriteFailure());
  }
  errno = 0;
  destination_ = std::fopen(destinationPath_.c_str(), "wb");
  if (!destination_ || Failed(WriteAudioPart()) || Failed(WriteVideoHeader())) {
    return Fail(DestinationFailure());
  }

  std::rewind(video_);
  switch (CopyStream(video_, destination_, kVideoCopyPiece, true)) {
    case CopyEnd::Error:
      return Fail(DestinationFailure());
    case CopyEnd::Stopped:
      // The header already promises every record: a cut file would be corrupt.
      return Ending::Stopped;
    case CopyEnd::Complete:
      break;
  }
  if (!CloseChecked(destination_)) return Fail(DestinationFailure());
  if (const std::int64_t smoothed = VideoCapture.smoothedRecords.load(); smoothed > 0) {
    PostSmoothed(window_, smoothed * 1000 / VideoCapture.job.records.recordsPerSecond);
  }
  return Ending::Finished;
}

ResultCode ConversionJob::SetUp() {
  if (!IsRunning()) return kFail;
  if (!g_transcoder || g_transcoder->destinationPath.empty()) return kFail;
  // A source that failed to open has no graph to run.
  graph_ = g_transcoder->graph.get();
  if (!graph_) return kFail;
  fieldLimits_ = g_transcoder->backEnd.fieldLimits;
  destinationPath_ = platform::Utf16ToUtf8(g_transcoder->destinationPath);

  // The run NewTranscoder started ends first, and the capture objects are
  // attached only once they are prepared: no sample reaches them before
  // this job's own run, or meets the last job's state.
  graph_->Stop();
  if (const ResultCode hr = OpenTemporaryFiles(); Failed(hr)) return hr;
  range_ = WorkOutRange(*graph_);
  if (const ResultCode hr = graph_->SetPositions(range_.start, range_.stop); Failed(hr)) return hr;

  PrepareVideoCapture(graph_->VideoFormat());
  // Both sides keep one schedule: the callback takes exactly the pictures
  // the decoder's skipping leaves in.
  graph_->SetSlotSchedule(VideoCapture.schedule);
  // The filter is the host's to choose picture by picture; the sizes are
  // what the decoder's shortcuts depend on.
  const JobContext& job = VideoCapture.job;
  graph_->SetPictureDetail(
      PictureRequestFor(job.geometry, job.transform.rotation, ScaleFilter::Lanczos3),
      g_params.exactDecode != 0);
  if (const ResultCode hr = PrepareAudioCapture(); Failed(hr)) return hr;
  graph_->SetCallback(Grabber::Video, &VideoCapture);
  graph_->SetCallback(Grabber::Audio, &AudioCapture);
  return graph_->Run();
}

ResultCode ConversionJob::OpenTemporaryFiles() {
  // Without the private folder the fixed names would land in the current one.
  if (platform::PrivateTempFolder().empty()) return kFail;
  paths_ = MakeTempPaths();
  audio_ = std::fopen(paths_.audio.c_str(), "wb");
  if (!audio_) return kFail;
  video_ = std::fopen(paths_.video.c_str(), "w+b");
  return video_ ? kOk : kFail;
}

PictureBorders ConversionJob::BordersFor(const PictureFormat& pictures) {
  if (g_params.autoCrop) return graph_->FindBorders(range_.start, range_.stop);
  return ChosenBorders(g_params, pictures.width, pictures.height);
}

void ConversionJob::PrepareVideoCapture(const PictureFormat& pictures) {
  JobContext context = JobContextFor(g_params, recordSettings_, pictures.width, pictures.height,
                                     BordersFor(pictures));
  context.run = RunFlag(g_runState);
  context.hostWindow = window_;
  context.fieldLimits = fieldLimits_;
  context.windowStart = static_cast<double>(range_.start) / kUnitsPerSecond;
  context.windowEnd = static_cast<double>(range_.stop) / kUnitsPerSecond;
  context.expectedRecords = ExpectedRecords(context.records.recordsPerSecond);
  VideoCapture.videoFile.store(video_);
  VideoCapture.StartJob(context, graph_->PictureInterval());
}

std::optional<std::int64_t> ConversionJob::CoveredLength() {
  const std::optional<std::int64_t> duration = graph_->Duration();
  if (!duration) return std::nullopt;
  return std::max<std::int64_t>(std::min(range_.stop, *duration) - range_.start, 0);
}

std::int64_t ConversionJob::ExpectedRecords(int recordsPerSecond) {
  const std::int64_t length =
      CoveredLength().value_or(std::max<std::int64_t>(range_.stop - range_.start, 0));
  return std::max<std::int64_t>(1, length * recordsPerSecond / QRF_UNITS_PER_SECOND);
}

ResultCode ConversionJob::PrepareAudioCapture() {
  // A track the user chose is never replaced by another, nor by silence.
  if (const ResultCode chosen = graph_->ChooseSoundTrack(g_params.audioTrack); Failed(chosen)) {
    return chosen;
  }
  const ResultCode connected = graph_->SoundFormat(&audioFormat_);
  // A source without sound, when the host asked for silence instead: it is
  // made in the output's own format, so the sound conversion keeps it as is.
  const bool silent = SoundMissing(connected) && g_params.silentSound != 0;
  if (silent) {
    if (g_params.sampleRate <= 0) return kFail;
    audioFormat_ = Pcm16Format(g_params.channels == 2 ? 2 : 1,
                               static_cast<std::uint32_t>(g_params.sampleRate));
  } else if (Failed(connected)) {
    return connected;
  }
  AudioCapture.run = RunFlag(g_runState);
  AudioCapture.writeFailed.store(false);
  AudioCapture.capturedBytes.store(0);
  AudioCapture.windowStart = static_cast<double>(range_.start) / kUnitsPerSecond;
  AudioCapture.windowEnd = static_cast<double>(range_.stop) / kUnitsPerSecond;
  AudioCapture.lastSampleTime.store(0.0);
  AudioCapture.audioFile.store(audio_);

  // Sizes are provisional until the capture ends.
  const std::optional<AudioHeader> header = MakeAudioHeader(audioFormat_, 0, fieldLimits_);
  if (std::fwrite(header->data(), 1, header->size(), audio_) != header->size() ||
      std::fflush(audio_) != 0) {
    return kFail;
  }
  if (silent) {
    if (const ResultCode hr = CaptureSilence(); Failed(hr)) return hr;
  }
  // Levelling needs the whole sound's loudness before the first block is coded.
  if (g_params.levelLoudness != 0) return kOk;
  audioCoding_ = std::make_unique<AudioCodingThread>(
      paths_.audio, static_cast<std::int64_t>(header->size()), audioFormat_,
      AudioCapture.capturedBytes, paths_.tempAudio, g_params.sampleRate, g_params.channels,
      RequestStop);
  return kOk;
}

// The whole range's sound at once, before the pictures: the capture then
// has it as if the graph had delivered it. A range past the end of the
// source stops at the end.
ResultCode ConversionJob::CaptureSilence() {
  const std::optional<std::int64_t> covered = CoveredLength();
  if (!covered) return kFail;
  return AppendSilence((*covered * audioFormat_.sampleRate + QRF_UNITS_PER_SECOND / 2) /
                       QRF_UNITS_PER_SECOND);
}

ResultCode ConversionJob::AppendSilence(std::int64_t frames) {
  const std::int64_t captured = AudioCapture.capturedBytes.load();
  const std::int64_t bytes = frames * audioFormat_.blockAlign;
  // Refused before a byte is written when ".audio" could not hold it.
  if (!MakeAudioHeader(audioFormat_, captured + bytes, fieldLimits_)) return kFail;
  if (std::fseek(audio_, 0, SEEK_END) != 0) return kFail;
  const std::vector<char> zeros(kSilencePiece);
  for (std::int64_t left = bytes; left > 0;) {
    const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(left, kSilencePiece));
    if (std::fwrite(zeros.data(), 1, piece, audio_) != piece) return kFail;
    left -= static_cast<std::int64_t>(piece);
  }
  if (std::fflush(audio_) != 0) return kFail;
  AudioCapture.capturedBytes.store(captured + bytes);
  return kOk;
}

double ConversionJob::CapturedSoundLength() const {
  const std::int64_t frameBytes = std::max<std::int64_t>(1, audioFormat_.blockAlign);
  if (audioFormat_.sampleRate == 0) return 0.0;
  return static_cast<double>(AudioCapture.capturedBytes.load() / frameBytes) /
         audioFormat_.sampleRate;
}

// Pictures that outlast the sound (to the last record's end, or where the
// sound stream ended early or held nothing) get silence under them.
ResultCode ConversionJob::PadSoundToPictures() {
  const RecordLayout& records = VideoCapture.job.records;
  const std::int64_t pictures =
      std::int64_t{VideoCapture.recordsWritten.load()} * records.picturesPerRecord;
  const std::int64_t frames =
      (pictures * audioFormat_.sampleRate + records.playRate / 2) / records.playRate;
  const std::int64_t captured =
      AudioCapture.capturedBytes.load() / std::max<std::int64_t>(1, audioFormat_.blockAlign);
  return frames > captured ? AppendSilence(frames - captured) : kOk;
}

void ConversionJob::WaitForRange() {
  for (;;) {
    if (graph_->WaitForCompletion(kWaitStepMs)) return;
    if (PassedStop(AudioCapture.lastSampleTime.load(), range_.stop) &&
        PassedStop(VideoCapture.lastSampleTime.load(), range_.stop)) {
      return;
    }
    if (!IsRunning()) {
      graph_->Stop();
      return;
    }
  }
}

ResultCode ConversionJob::FinishAudioFile() {
  // The graph is stopped: nothing appends to ".audio" any more.
  AudioCapture.audioFile.store(nullptr);
  // ".audio" keeps its sizes in 32 bits; a longer capture is refused rather
  // than handed on with a wrapped size.
  const std::optional<AudioHeader> header =
      MakeAudioHeader(audioFormat_, AudioCapture.capturedBytes.load(), fieldLimits_);
  if (!header || std::fseek(audio_, 0, SEEK_SET) != 0 ||
      std::fwrite(header->data(), 1, header->size(), audio_) != header->size()) {
    return kFail;
  }
  return CloseChecked(audio_) ? kOk : kFail;
}

bool ConversionJob::CodeSound() {
  if (audioCoding_) return audioCoding_->Finish(AudioCapture.capturedBytes.load());
  return ConvertAudioLevelled(paths_.audio, paths_.tempAudio, g_params.sampleRate,
                              g_params.channels, IsRunning);
}

ResultCode ConversionJob::WriteAudioPart() {
  std::FILE* audio = std::fopen(paths_.tempAudio.c_str(), "rb");
  if (!audio) return kFail;
  const CopyEnd end = CopyStream(audio, destination_, kAudioCopyPiece, false);
  std::fclose(audio);
  std::remove(paths_.tempAudio.c_str());
  return end == CopyEnd::Complete ? kOk : kFail;
}

ResultCode ConversionJob::WriteVideoHeader() {
  const JobContext& job = VideoCapture.job;
  const int perRecord = job.records.picturesPerRecord;
  VideoHeaderFields fields;
  fields.width = job.geometry.outputWidth;
  fields.height = job.geometry.outputHeight;
  fields.recordSize = job.records.recordSize;
  fields.picturesPerRecord = perRecord;
  fields.framesPerSecond = job.records.playRate;
  // Every record written is played, whatever the source's own rate.
  fields.pictureCount = std::int64_t{VideoCapture.recordsWritten.load()} * perRecord;
  const std::optional<VideoHeader> header = MakeVideoHeader(fields, fieldLimits_);
  if (!header || std::fwrite(header->data(), 1, header->size(), destination_) != header->size()) {
    return kFail;
  }
  return kOk;
}

void ConversionJob::DetachFiles() {
  AudioCapture.audioFile.store(nullptr);
  VideoCapture.videoFile.store(nullptr);
  // Before its files are closed and removed.
  audioCoding_.reset();
}

void ConversionJob::CloseFiles() {
  Close(audio_);
  Close(video_);
  Close(destination_);
}

void ConversionJob::Finish() {
  DetachFiles();
  CloseFiles();
  std::remove(paths_.video.c_str());
  std::remove(paths_.audio.c_str());
}

void ConversionJob::Discard() {
  DetachFiles();
  CloseFiles();
  for (const std::string* path :
       {&paths_.video, &paths_.audio, &paths_.tempAudio, &destinationPath_}) {
    if (!path->empty()) std::remove(path->c_str());
  }
}

}  // namespace

void RunConversionJob() {
  ConversionJob job;
  if (job.Convert() == Ending::Finished) {
    job.Finish();
  } else {
    job.Discard();
  }
  PostProgress(job.window(), 100, 0);
}

}  // namespace qrf
