// A decoding graph double: reports what a test sets, records what the
// library asks of it, and delivers nothing unless the test says so.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "decoding/decoding_graph.h"
#include "job/transcoder.h"

namespace qrf::testing {

struct FakeGraphState {
  std::mutex mutex;
  ResultCode buildStatus = kOk;  // a failing status makes the opener return null
  std::int64_t duration = 10'000'000;
  PictureFormat video{32, 16};
  PcmFormat audio{2, 44100, 176400, 4, 16};
  bool completes = false;  // WaitForCompletion reports the end at once
  std::vector<std::pair<std::int64_t, std::int64_t>> positions;
  SampleGrabberCallback* videoCallback = nullptr;
  SampleGrabberCallback* audioCallback = nullptr;
  std::atomic<int> runs{0};
  std::atomic<int> stops{0};
  std::atomic<int> liveGraphs{0};
  std::string openedPath;
  bool conversionMode = false;
};

// Installs an opener that makes FakeGraphs sharing `state`; the returned
// guard puts the real opener back.
struct FakeGraphOpener {
  explicit FakeGraphOpener(std::shared_ptr<FakeGraphState> state);
  ~FakeGraphOpener();
  std::shared_ptr<FakeGraphState> state;
};

}  // namespace qrf::testing
