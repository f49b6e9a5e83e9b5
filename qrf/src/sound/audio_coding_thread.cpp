#include "sound/audio_coding_thread.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "sound/audio_coding.h"

namespace qrf {
namespace {

// The highest nice value.
constexpr int kLowestPriority = 19;
// Sound captured and not yet converted, in seconds, beyond which the
// lowest priority is taken to be starved: the machine has no time to spare.
constexpr std::int64_t kMostBehindSeconds = 10;

}  // namespace

// The capture's frames as libsndfile would read them from the finished
// file, taken as they are flushed.
class AudioCodingThread::CaptureSource final : public SoundSource {
 public:
  explicit CaptureSource(AudioCodingThread& owner)
      : owner_(owner),
        frameBytes_(std::int64_t{owner.format_.channels} * sizeof(std::int16_t)),
        fd_(::open(owner.capturePath_.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~CaptureSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  CaptureSource(const CaptureSource&) = delete;
  CaptureSource& operator=(const CaptureSource&) = delete;

  bool IsOpen() const { return fd_ >= 0; }

  // More than `frames` captured beyond those read.
  bool Behind(std::int64_t frames) const {
    return owner_.capturedBytes_.load() / frameBytes_ - read_ > frames;
  }

  int SampleRate() const override { return static_cast<int>(owner_.format_.sampleRate); }
  int Channels() const override { return owner_.format_.channels; }
  int Container() const override { return SF_FORMAT_WAV; }

  bool Read(float* out, std::int64_t wanted, std::int64_t* got, bool* last) override {
    std::int64_t frames = 0;
    if (!WaitFor(wanted, &frames, last)) return false;
    const std::size_t samples = static_cast<std::size_t>(frames * owner_.format_.channels);
    pcm_.resize(samples);
    if (!ReadAt(pcm_.data(), samples * sizeof(std::int16_t),
                owner_.headerSize_ + read_ * frameBytes_)) {
      return false;
    }
    // libsndfile's own scaling of 16-bit samples to floats.
    constexpr float kScale = 1.0f / 0x8000;
    std::transform(pcm_.begin(), pcm_.end(), out,
                   [](std::int16_t s) { return static_cast<float>(s) * kScale; });
    read_ += frames;
    *got = frames;
    return true;
  }

 private:
  // Until more than `wanted` frames are there or the capture has ended:
  // only then is it known whether they are the last.
  bool WaitFor(std::int64_t wanted, std::int64_t* frames, bool* last) {
    std::unique_lock lock(owner_.mutex_);
    for (;;) {
      if (owner_.givenUp_) return false;
      if (owner_.ended_) {
        const std::int64_t total = owner_.totalBytes_ / frameBytes_;
        *frames = std::clamp<std::int64_t>(total - read_, 0, wanted);
        *last = read_ + *frames == total;
        return true;
      }
      if (owner_.capturedBytes_.load() / frameBytes_ > read_ + wanted) {
        *frames = wanted;
        *last = false;
        return true;
      }
      // The capture does not signal each append; a short nap costs nothing
      // next to a block's 4096 frames (85 ms at 48 kHz).
      owner_.changed_.wait_for(lock, std::chrono::milliseconds(10));
    }
  }

  bool ReadAt(void* buffer, std::size_t bytes, std::int64_t offset) const {
    auto* to = static_cast<char*>(buffer);
    while (bytes > 0) {
      const ssize_t n = ::pread(fd_, to, bytes, offset);
      if (n <= 0) return false;  // the capture promised these bytes
      to += n;
      bytes -= static_cast<std::size_t>(n);
      offset += n;
    }
    return true;
  }

  AudioCodingThread& owner_;
  const std::int64_t frameBytes_;
  const int fd_;
  std::int64_t read_ = 0;
  std::vector<std::int16_t> pcm_;
};

AudioCodingThread::AudioCodingThread(const std::string& capturePath, std::int64_t headerSize,
                                     const PcmFormat& format,
                                     const std::atomic<std::int64_t>& capturedBytes,
                                     const std::string& destinationPath, int sampleRate,
                                     int channels, std::function<void()> onFailure)
    : capturePath_(capturePath),
      headerSize_(headerSize),
      format_(format),
      capturedBytes_(capturedBytes),
      onFailure_(std::move(onFailure)) {
  if (format_.bitsPerSample == 16 && format_.channels > 0) {
    source_ = std::make_unique<CaptureSource>(*this);
    if (source_->IsOpen()) {
      conversion_ =
          std::make_unique<AudioConversion>(*source_, destinationPath, sampleRate, channels);
    }
  }
  normal_ = std::thread([this] { RunAfterHandOver(); });
  try {
    lowest_ = std::thread([this] { RunAtLowestPriority(); });
  } catch (...) {
    // No destructor runs for an object whose constructor throws.
    GiveUp();
    throw;
  }
}

AudioCodingThread::~AudioCodingThread() { GiveUp(); }

void AudioCodingThread::GiveUp() {
  {
    std::lock_guard lock(mutex_);
    givenUp_ = true;
  }
  changed_.notify_all();
  if (lowest_.joinable()) lowest_.join();
  if (normal_.joinable()) normal_.join();
}

void AudioCodingThread::RunAtLowestPriority() {
  // Only this thread's priority: Linux gives each thread its own.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLowestPriority);
  const std::int64_t mostBehind = kMostBehindSeconds * format_.sampleRate;
  auto state = conversion_ ? conversion_->state() : AudioConversion::State::kFailed;
  while (state == AudioConversion::State::kConverting && !handOverAsked_.load() &&
         !source_->Behind(mostBehind)) {
    state = conversion_->Step();
  }
  if (state == AudioConversion::State::kFailed) ReportFailure();
  {
    std::lock_guard lock(mutex_);
    lowestStopped_ = true;
  }
  changed_.notify_all();
}

void AudioCodingThread::RunAfterHandOver() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return lowestStopped_ || givenUp_; });
    if (!lowestStopped_) return;
  }
  if (!conversion_ || conversion_->state() != AudioConversion::State::kConverting) return;
  while (conversion_->Step() == AudioConversion::State::kConverting) {
  }
  if (conversion_->state() == AudioConversion::State::kFailed) ReportFailure();
}

void AudioCodingThread::ReportFailure() {
  std::lock_guard lock(mutex_);
  if (givenUp_) return;
  // Capturing on would be wasted: the job cannot end well any more.
  failed_.store(true);
  if (onFailure_) onFailure_();
}

bool AudioCodingThread::Finish(std::int64_t totalBytes) {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    totalBytes_ = totalBytes;
  }
  handOverAsked_.store(true);
  changed_.notify_all();
  lowest_.join();
  normal_.join();
  return conversion_ && conversion_->state() == AudioConversion::State::kDone;
}

}  // namespace qrf
