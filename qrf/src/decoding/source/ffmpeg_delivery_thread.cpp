#include "decoding/source/ffmpeg_delivery_thread.h"

#include <new>

namespace qrf::ffmpeg {
namespace {

// A few pictures are enough to bridge one slow callback; each holds a
// decoded picture of the source's size.
constexpr std::size_t kDepth = 4;

}  // namespace

DeliveryThread::DeliveryThread(Deliver deliver, const std::atomic<bool>& abort)
    : deliver_(std::move(deliver)), abort_(abort), thread_([this] { Run(); }) {}

DeliveryThread::~DeliveryThread() {
  {
    std::lock_guard lock(mutex_);
    givenUp_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DeliveryThread::Push(const AVFrame& frame, std::int64_t time) {
  FramePtr copy(av_frame_alloc());
  if (!copy || av_frame_ref(copy.get(), &frame) < 0) throw std::bad_alloc();
  std::unique_lock lock(mutex_);
  // The delivering side drains the queue even when aborted, so this wait ends.
  changed_.wait(lock, [this] { return queue_.size() < kDepth || givenUp_; });
  queue_.emplace_back(std::move(copy), time);
  changed_.notify_all();
}

void DeliveryThread::Finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void DeliveryThread::Run() {
  for (;;) {
    std::pair<FramePtr, std::int64_t> next;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || finishing_ || givenUp_; });
      if (givenUp_ || queue_.empty()) return;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    changed_.notify_all();
    if (!abort_) deliver_(*next.first, next.second);
  }
}

}  // namespace qrf::ffmpeg
