#include "platform/host_window.h"

#include <mutex>

#include "id_table.h"
#include "platform/bitmap.h"

namespace platform {
namespace {

struct Registry {
  // Held while a sink runs: that keeps one window's messages in order and
  // lets UnregisterHostWindow guarantee no sink call is still under way.
  std::recursive_mutex mutex;
  IdTable<HostWindow, HostMessageSink> sinks;
};

Registry& registry() {
  static Registry* r = new Registry;  // outlives every static destructor
  return *r;
}

}  // namespace

HostWindow RegisterHostWindow(HostMessageSink sink) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.sinks.Add(std::move(sink));
}

void UnregisterHostWindow(HostWindow window) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.sinks.Remove(window);
}

bool PostHostMessage(HostWindow window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) {
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    if (HostMessageSink* sink = r.sinks.Find(window)) {
      (*sink)(HostMessage{window, message, wParam, lParam});
      return true;
    }
  }
  if (message == kBitmapCarryingMessage && lParam != 0) {
    DeleteHostBitmap(static_cast<HostBitmap>(lParam));
  }
  return false;
}

}  // namespace platform
