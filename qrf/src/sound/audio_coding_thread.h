// Converts the sound while it is still being captured, on a thread of its
// own: the job then no longer waits for the whole capture and afterwards for
// the whole sound conversion, and a spare core does the resampling. It
// starts at the lowest priority, so that it takes the time the decoding
// leaves over rather than the decoding's; a second thread at normal
// priority takes the conversion over when the capture ends or when the
// first falls too far behind (a machine with no time to spare).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/media_types.h"
#include "sound/audio_coding.h"

namespace qrf {

class AudioCodingThread {
 public:
  // The capture appends 16-bit PCM of `format` to capturePath after a
  // header of headerSize bytes; capturedBytes counts the sample bytes it has
  // flushed there. The output is what ConvertAudio makes of the finished
  // capture, byte for byte. onFailure runs once, on a conversion thread,
  // when the conversion fails before the capture ends.
  AudioCodingThread(const std::string& capturePath, std::int64_t headerSize,
                    const PcmFormat& format, const std::atomic<std::int64_t>& capturedBytes,
                    const std::string& destinationPath, int sampleRate, int channels,
                    std::function<void()> onFailure);
  // Gives the conversion up (a stopped or failed job) and waits for it.
  ~AudioCodingThread();
  AudioCodingThread(const AudioCodingThread&) = delete;
  AudioCodingThread& operator=(const AudioCodingThread&) = delete;

  // The capture ended with totalBytes sample bytes: converts the rest at
  // normal priority and waits. False when the conversion failed.
  bool Finish(std::int64_t totalBytes);
  // The conversion failed before the capture ended; onFailure has run.
  bool failed() const { return failed_.load(); }

 private:
  class CaptureSource;
  void RunAtLowestPriority();
  void RunAfterHandOver();
  void ReportFailure();
  // Ends both threads' work and waits for them.
  void GiveUp();

  const std::string capturePath_;
  const std::int64_t headerSize_;
  const PcmFormat format_;
  const std::atomic<std::int64_t>& capturedBytes_;
  const std::function<void()> onFailure_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
  bool givenUp_ = false;
  std::int64_t totalBytes_ = 0;
  // Ends the lowest-priority share of the work after the block in progress.
  std::atomic<bool> handOverAsked_{false};
  bool lowestStopped_ = false;

  std::atomic<bool> failed_{false};
  std::unique_ptr<CaptureSource> source_;
  std::unique_ptr<AudioConversion> conversion_;
  // Waits for the other to stop, then converts the rest.
  std::thread normal_;
  std::thread lowest_;
};

}  // namespace qrf
