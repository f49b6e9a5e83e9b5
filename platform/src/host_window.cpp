#include "platform/host_window.h"

#include <mutex>
#include <unordered_map>

#include "platform/bitmap.h"

namespace platform {
namespace {

struct Registry {
  // Held while a sink runs: that keeps one window's messages in order and
  // lets UnregisterHostWindow guarantee no sink call is still under way.
  std::recursive_mutex mutex;
  std::unordered_map<HostWindow, HostMessageSink> sinks;
  HostWindow next = 1;
};

Registry& registry() {
  static Registry* r = new Registry;  // outlives every static destructor
  return *r;
}

}  // namespace

HostWindow RegisterHostWindow(HostMessageSink sink) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  HostWindow window = r.next++;
  if (r.next == 0) r.next = 1;
  r.sinks.emplace(window, std::move(sink));
  return window;
}

void UnregisterHostWindow(HostWindow window) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.sinks.erase(window);
}

bool PostHostMessage(HostWindow window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) {
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    auto it = r.sinks.find(window);
    if (it != r.sinks.end()) {
      it->second(HostMessage{window, message, wParam, lParam});
      return true;
    }
  }
  if (message == kBitmapCarryingMessage && lParam != 0) {
    DeleteHostBitmap(static_cast<HostBitmap>(lParam));
  }
  return false;
}

}  // namespace platform
