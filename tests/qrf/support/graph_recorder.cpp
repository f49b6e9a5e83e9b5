/*
 * Logs the samples a decoding graph delivers and runs a graph to its end. The callback records
 * under a mutex, and the accessors return copies, so a test can read the log while samples still
 * arrive. One condition variable serves both sides of a pause: the callback signals that it is
 * held, and Resume signals that it may go on.
 */
#include "graph_recorder.h"

#include <algorithm>

#include "media_clips.h"

namespace qrf::testing {

void SampleRecorder::SampleCB(double sampleTime, MediaSample* sample) {
  const int now = ++inProgress_;
  int most = mostAtOnce_.load();
  // A failed exchange reloads `most`, so the loop ends once the stored maximum is at least `now`.
  while (now > most && !mostAtOnce_.compare_exchange_weak(most, now)) {
  }
  const std::span<const std::uint8_t> bytes = sample->Bytes();
  const std::uint8_t* data = bytes.data();
  const auto length = static_cast<std::int32_t>(bytes.size());
  int number = -1;
  if (pictures_.width > 0) {
    const std::size_t stride =
        (static_cast<std::size_t>(pictures_.width) * 3 + 3) & ~std::size_t{3};
    // Rows are padded to four bytes: 33 pixels take 100 bytes, not 99. A sample of any other size
    // keeps the number -1.
    if (static_cast<std::size_t>(length) == stride * pictures_.height) {
      number = PictureNumber(data, pictures_.width, pictures_.height, stride);
    }
  }
  {
    std::unique_lock lock(mutex_);
    samples_.push_back({sampleTime, length, number});
    if (pictures_.width <= 0) bytes_.insert(bytes_.end(), data, data + length);
    // The sample is logged before the call is reported as held, so a test woken by WaitUntilHeld
    // finds it in the log. Waiting releases the mutex, which Resume needs.
    held_ = paused_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !paused_; });
    held_ = false;
  }
  --inProgress_;
}

std::vector<SampleRecorder::Sample> SampleRecorder::Samples() const {
  std::lock_guard lock(mutex_);
  return samples_;
}

std::vector<std::uint8_t> SampleRecorder::Bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

void SampleRecorder::Clear() {
  std::lock_guard lock(mutex_);
  samples_.clear();
  bytes_.clear();
}

void SampleRecorder::Pause() {
  std::lock_guard lock(mutex_);
  paused_ = true;
}

void SampleRecorder::Resume() {
  std::lock_guard lock(mutex_);
  paused_ = false;
  changed_.notify_all();
}

void SampleRecorder::WaitUntilHeld() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return held_; });
}

bool RunToCompletion(DecodingGraph& graph, std::int64_t start, std::int64_t stop) {
  if (Failed(graph.SetPositions(start, stop)) || Failed(graph.Run())) return false;
  constexpr int kWaits = 120;  // of half a second each
  for (int i = 0; i < kWaits; ++i) {
    if (graph.WaitForCompletion(500)) return true;
  }
  return false;
}

}  // namespace qrf::testing
