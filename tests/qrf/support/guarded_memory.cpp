/*
 * Places each buffer so that its last byte lies just before a page without access. The start of a
 * buffer is not the start of its mapping, so a map shared under a mutex remembers the mapping for
 * the release.
 */
#include "qrf/support/guarded_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "decoding/conversion/ffmpeg_scratch.h"

namespace qrf::testing {
namespace {

std::mutex g_mutex;
std::map<void*, std::pair<void*, std::size_t>> g_mappings;  // buffer -> its mapping

}  // namespace

void* GuardedAllocate(std::size_t bytes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, 5000 bytes need two data pages and one guard page, and the buffer starts
  // 3192 bytes into the mapping.
  const std::size_t dataPages = (bytes + page - 1) / page;
  const std::size_t length = (dataPages + 1) * page;
  void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  auto* guard = static_cast<std::uint8_t*>(base) + dataPages * page;
  if (mprotect(guard, page, PROT_NONE) != 0) {
    munmap(base, length);
    return nullptr;
  }
  std::uint8_t* buffer = guard - bytes;
  std::memset(buffer, 0xCD, bytes);
  std::lock_guard lock(g_mutex);
  g_mappings[buffer] = {base, length};
  return buffer;
}

void GuardedRelease(void* memory) {
  if (!memory) return;
  std::pair<void*, std::size_t> mapping;
  {
    std::lock_guard lock(g_mutex);
    const auto it = g_mappings.find(memory);
    // Pointers that did not come from GuardedAllocate are ignored.
    if (it == g_mappings.end()) return;
    mapping = it->second;
    // Erased before unmapping, because another thread may be given the same address as soon as it
    // is free.
    g_mappings.erase(it);
  }
  munmap(mapping.first, mapping.second);
}

const ffmpeg::ScratchAllocator& GuardedScratchAllocator() {
  static constexpr ffmpeg::ScratchAllocator kGuarded{GuardedAllocate, GuardedRelease};
  return kGuarded;
}

}  // namespace qrf::testing
