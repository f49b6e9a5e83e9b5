// A grabber callback that records what a decoding graph hands to it, and a
// way to run a graph over a range.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "decoding/decoding_graph.h"
#include "qrf/qrf.h"

namespace qrf::testing {

class SampleRecorder final : public SampleGrabberCallback {
 public:
  struct Sample {
    double time;
    std::int32_t bytes;
    int pictureNumber;  // -1 for sound, or a picture without a readable number
  };

  // Pictures of the given size get their numbers read; the default records
  // sound and keeps its bytes.
  explicit SampleRecorder(PictureFormat pictures = {}) : pictures_(pictures) {}

  void SampleCB(double sampleTime, MediaSample* sample) override;

  std::vector<Sample> Samples() const;
  std::vector<std::uint8_t> Bytes() const;
  void Clear();
  // The most calls that were ever in progress at the same time.
  int MostAtOnce() const { return mostAtOnce_; }

  // While paused, calls wait inside the callback until Resume.
  void Pause();
  void Resume();
  // Waits until a call is waiting inside the callback.
  void WaitUntilHeld();

 private:
  const PictureFormat pictures_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Sample> samples_;
  std::vector<std::uint8_t> bytes_;
  bool paused_ = false;
  bool held_ = false;
  std::atomic<int> inProgress_{0};
  std::atomic<int> mostAtOnce_{0};
};

// Sets the positions (100-ns units), runs, and waits for the completion
// event. False when it did not come within a minute (a hang).
bool RunToCompletion(DecodingGraph& graph, std::int64_t start, std::int64_t stop);

inline std::int64_t Units(double seconds) {
  return static_cast<std::int64_t>(seconds * QRF_UNITS_PER_SECOND + 0.5);
}

}  // namespace qrf::testing
