#include "fake_graph.h"

#include <chrono>
#include <thread>

namespace qrf::testing {
namespace {

class FakeGraph final : public DecodingGraph {
 public:
  explicit FakeGraph(std::shared_ptr<FakeGraphState> s) : s_(std::move(s)) { ++s_->liveGraphs; }
  ~FakeGraph() override { --s_->liveGraphs; }

  HRESULT SetCallback(Grabber g, SampleGrabberCallback* cb) override {
    std::lock_guard lock(s_->mutex);
    (g == Grabber::Video ? s_->videoCallback : s_->audioCallback) = cb;
    return kOk;
  }
  HRESULT SetOneShot(Grabber, bool) override { return kOk; }
  HRESULT SetBufferSamples(Grabber, bool) override { return kOk; }
  HRESULT GetConnectedVideoType(VideoMediaType* type) override {
    std::lock_guard lock(s_->mutex);
    *type = s_->video;
    return kOk;
  }
  HRESULT GetConnectedAudioType(AudioMediaType* type) override {
    std::lock_guard lock(s_->mutex);
    *type = s_->audio;
    return kOk;
  }
  HRESULT SetPositions(std::int64_t current, std::int64_t stop) override {
    std::lock_guard lock(s_->mutex);
    s_->positions.emplace_back(current, stop);
    return kOk;
  }
  void SetPictureSchedule(const PictureSchedule&) override {}
  void SetPictureDetail(const PictureRequest&, bool) override {}
  double PictureInterval() override { return 0.0; }
  HRESULT GetDuration(std::int64_t* duration) override {
    std::lock_guard lock(s_->mutex);
    *duration = s_->duration;
    return kOk;
  }
  HRESULT SetNoSyncSource() override { return kOk; }
  HRESULT Run() override {
    ++s_->runs;
    return kOk;
  }
  HRESULT StopWhenReady() override { return kOk; }
  HRESULT Stop() override {
    ++s_->stops;
    return kOk;
  }
  HRESULT WaitForCompletion(std::int32_t timeoutMs, std::int32_t* eventCode) override {
    {
      std::lock_guard lock(s_->mutex);
      if (s_->completes) {
        *eventCode = kEventComplete;
        return kOk;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 20)));
    return kAbort;
  }
  HRESULT WaitForPicture(std::int32_t) override { return kOk; }

 private:
  std::shared_ptr<FakeGraphState> s_;
};

}  // namespace

FakeGraphOpener::FakeGraphOpener(std::shared_ptr<FakeGraphState> s) : state(std::move(s)) {
  SetGraphOpenerForTesting([st = state](const std::string& path, bool conversion,
                                        HRESULT* status) -> std::unique_ptr<DecodingGraph> {
    std::lock_guard lock(st->mutex);
    st->openedPath = path;
    st->conversionMode = conversion;
    *status = st->buildStatus;
    if (Failed(st->buildStatus)) return nullptr;
    return std::make_unique<FakeGraph>(st);
  });
}

FakeGraphOpener::~FakeGraphOpener() { SetGraphOpenerForTesting(nullptr); }

}  // namespace qrf::testing
