#include "decoding/conversion/ffmpeg_scratch.h"

#include <atomic>

extern "C" {
#include <libavutil/mem.h>
}

namespace qrf::ffmpeg {
namespace {

const ScratchAllocator kFfmpegAllocator{av_malloc, av_free};
std::atomic<const ScratchAllocator*> g_allocator{&kFfmpegAllocator};

}  // namespace

std::uint8_t* ScratchBuffer::Reserve(std::size_t bytes) {
  const std::size_t rounded = (bytes + kScratchAlignment - 1) & ~(kScratchAlignment - 1);
  if (data_ && rounded <= size_) return data_;
  Release();
  const ScratchAllocator* allocator = g_allocator.load();
  data_ = static_cast<std::uint8_t*>(allocator->allocate(rounded));
  if (!data_) return nullptr;
  size_ = rounded;
  release_ = allocator->release;
  return data_;
}

void ScratchBuffer::Release() {
  if (data_) release_(data_);
  data_ = nullptr;
  size_ = 0;
}

void SetScratchAllocatorForTesting(const ScratchAllocator* allocator) {
  g_allocator.store(allocator ? allocator : &kFfmpegAllocator);
}

}  // namespace qrf::ffmpeg
