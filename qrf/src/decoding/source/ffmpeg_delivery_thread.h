// Hands decoded pictures to the grabber's callback on a thread of its own:
// while the callback converts, scales and codes one picture, the decoding
// thread goes on feeding the decoder's frame threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "decoding/ffmpeg_handles.h"

namespace qrf::ffmpeg {

class DeliveryThread {
 public:
  using Deliver = std::function<void(const AVFrame&, std::int64_t time)>;

  // Nothing more is delivered once `abort` is set.
  DeliveryThread(Deliver deliver, const std::atomic<bool>& abort);
  // Drops what is still queued and waits for the callback in progress.
  ~DeliveryThread();
  DeliveryThread(const DeliveryThread&) = delete;
  DeliveryThread& operator=(const DeliveryThread&) = delete;

  // Queues a reference to the frame, waiting while the queue is full.
  void Push(const AVFrame& frame, std::int64_t time);
  // Delivers everything queued, then returns.
  void Finish();

 private:
  void Run();

  const Deliver deliver_;
  const std::atomic<bool>& abort_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<FramePtr, std::int64_t>> queue_;
  bool finishing_ = false;
  bool givenUp_ = false;
  std::thread thread_;
};

}  // namespace qrf::ffmpeg
