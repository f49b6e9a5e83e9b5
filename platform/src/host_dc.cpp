#include "platform/host_dc.h"

#include <mutex>

#include "id_table.h"

namespace platform {
namespace {

struct DCTable {
  std::mutex mutex;
  IdTable<HostDC, HostWindow> out;  // each DC with the window it was got for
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
  return t.out.Add(window);
}

int ReleaseHostDC(HostWindow window, HostDC dc) {
  DCTable& t = table();
  std::lock_guard lock(t.mutex);
  const HostWindow* owner = t.out.Find(dc);
  if (!owner || *owner != window) return 0;
  t.out.Remove(dc);
  return 1;
}

int OutstandingHostDCs() {
  DCTable& t = table();
  std::lock_guard lock(t.mutex);
  return static_cast<int>(t.out.size());
}

}  // namespace platform
