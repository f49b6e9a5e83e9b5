/*
 * Keeps one block of scratch memory per buffer and replaces it only when a request outgrows it.
 */
#include "decoding/conversion/ffmpeg_scratch.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace qrf::ffmpeg {
const ScratchAllocator& FfmpegScratchAllocator() {
  static constexpr ScratchAllocator kFfmpeg{av_malloc, av_free};
  return kFfmpeg;
}

std::uint8_t* ScratchBuffer::Reserve(std::size_t bytes) {
  // Needs a power-of-two alignment: 65 bytes become 128, 64 stay 64.
  const std::size_t rounded = (bytes + kScratchAlignment - 1) & ~(kScratchAlignment - 1);
  if (data_ && rounded <= size_) return data_;
  // Old contents are not carried over.
  Release();
  data_ = static_cast<std::uint8_t*>(allocator_.allocate(rounded));
  if (!data_) return nullptr;
  size_ = rounded;
  return data_;
}

void ScratchBuffer::Release() {
  if (data_) allocator_.release(data_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace qrf::ffmpeg
