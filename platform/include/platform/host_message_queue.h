// A host window for hosts without an event loop (the command-line converter,
// tests): posted messages are queued and read back with a time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/host_window.h"

namespace platform {

class HostMessageQueue {
 public:
  HostMessageQueue();
  ~HostMessageQueue();  // unregisters; bitmaps of unread messages are deleted
  HostMessageQueue(const HostMessageQueue&) = delete;
  HostMessageQueue& operator=(const HostMessageQueue&) = delete;

  HostWindow window() const { return window_; }

  // The oldest unread message, or nothing when none arrives in time.
  std::optional<HostMessage> Wait(std::chrono::milliseconds timeout);

 private:
  void Push(const HostMessage& message);

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<HostMessage> messages_;
  HostWindow window_ = 0;
};

}  // namespace platform
