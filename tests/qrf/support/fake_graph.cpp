/*
 * Answers a decoding graph's calls from a state block shared with the test, and notes in the same
 * block what was asked. The opener captures the state and passes it to each graph it makes, so the
 * test can still read it after the graph is gone. Plain fields are accessed under the state's
 * mutex, while the counters are atomic. Callbacks are stored but not called here.
 */
#include "fake_graph.h"

#include <chrono>
#include <thread>

namespace qrf::testing {
namespace {

class FakeGraph final : public DecodingGraph {
 public:
  explicit FakeGraph(std::shared_ptr<FakeGraphState> s) : s_(std::move(s)) { ++s_->liveGraphs; }
  ~FakeGraph() override { --s_->liveGraphs; }

  void SetCallback(Grabber g, SampleGrabberCallback* cb) override {
    std::lock_guard lock(s_->mutex);
    (g == Grabber::Video ? s_->videoCallback : s_->audioCallback) = cb;
  }
  PictureFormat VideoFormat() override {
    std::lock_guard lock(s_->mutex);
    return s_->video;
  }
  ResultCode ChooseSoundTrack(int) override { return kOk; }
  ResultCode SoundFormat(PcmFormat* format) override {
    std::lock_guard lock(s_->mutex);
    *format = s_->audio;
    return kOk;
  }
  ResultCode SetPositions(std::int64_t current, std::int64_t stop) override {
    std::lock_guard lock(s_->mutex);
    s_->positions.emplace_back(current, stop);
    return kOk;
  }
  void SetSlotSchedule(const SlotSchedule&) override {}
  void SetPictureDetail(const PictureRequest&, bool) override {}
  double PictureInterval() override { return 0.0; }
  std::optional<std::int64_t> Duration() override {
    std::lock_guard lock(s_->mutex);
    return s_->duration;
  }
  ResultCode Run() override {
    ++s_->runs;
    return kOk;
  }
  void Stop() override { ++s_->stops; }
  // Sleeps for at most 20 ms, even when asked for 500, so a caller that polls soon sees a change.
  // The lock is dropped before the sleep to let the test set `completes` meanwhile.
  bool WaitForCompletion(std::int32_t timeoutMs) override {
    {
      std::lock_guard lock(s_->mutex);
      if (s_->completes) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 20)));
    return false;
  }
  bool WaitForPicture(std::int32_t) override { return true; }

 private:
  std::shared_ptr<FakeGraphState> s_;
};

}  // namespace

GraphOpener FakeGraphOpener(std::shared_ptr<FakeGraphState> state) {
  return [st = std::move(state)](const std::string& path, bool conversion,
                                 ResultCode* status) -> std::unique_ptr<DecodingGraph> {
    std::lock_guard lock(st->mutex);
    st->openedPath = path;
    st->conversionMode = conversion;
    *status = st->buildStatus;
    // The path and mode are already recorded, so a test can check them after a failed opening too.
    if (Failed(st->buildStatus)) return nullptr;
    return std::make_unique<FakeGraph>(st);
  };
}

}  // namespace qrf::testing
