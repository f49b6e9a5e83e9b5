/*
 * Queues messages from posting threads, through a sink registered as a host window, until a reader
 * takes them with Wait.
 */
#include "platform/host_message_queue.h"

#include "platform/bitmap.h"

namespace platform {

HostMessageQueue::HostMessageQueue()
    : window_(RegisterHostWindow([this](const HostMessage& m) { Push(m); })) {}

HostMessageQueue::~HostMessageQueue() {
  // Unregistering comes first: afterwards no Push can run, so the leftovers are walked without the
  // lock.
  UnregisterHostWindow(window_);
  for (const HostMessage& m : messages_) {
    if (m.message == kBitmapCarryingMessage && m.lParam != 0) {
      DeleteHostBitmap(static_cast<HostBitmap>(m.lParam));
    }
  }
}

void HostMessageQueue::Push(const HostMessage& message) {
  {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
  }
  arrived_.notify_one();
}

std::optional<HostMessage> HostMessageQueue::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate covers messages queued before the wait began, as well as spurious wake-ups.
  if (!arrived_.wait_for(lock, timeout, [this] { return !messages_.empty(); })) {
    return std::nullopt;
  }
  HostMessage m = messages_.front();
  messages_.pop_front();
  return m;
}

}  // namespace platform
