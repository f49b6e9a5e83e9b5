#include "platform/host_dc.h"

#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

struct DCTable {
  std::mutex mutex;
  std::unordered_map<HostDC, HostWindow> out;
  HostDC next = 1;
};

DCTable& table() {
  static DCTable* t = new DCTable;  // outlives every static destructor
  return *t;
}

}  // namespace

HostDC GetHostDC(HostWindow window) {
  if (window == 0) return 0;
  DCTable& t = table();
  std::lock_guard lock(t.mutex);
  HostDC dc = t.next++;
  if (t.next == 0) t.next = 1;
  t.out.emplace(dc, window);
  return dc;
}

int ReleaseHostDC(HostWindow window, HostDC dc) {
  DCTable& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.out.find(dc);
  if (it == t.out.end() || it->second != window) return 0;
  t.out.erase(it);
  return 1;
}

int OutstandingHostDCs() {
  DCTable& t = table();
  std::lock_guard lock(t.mutex);
  return static_cast<int>(t.out.size());
}

}  // namespace platform
