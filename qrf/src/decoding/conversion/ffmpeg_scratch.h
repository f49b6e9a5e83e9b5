// Memory that FFmpeg's converters write into. Their vector code stores whole
// blocks and may write past the last byte asked for, so they never write
// into a caller's exact layout: into aligned scratch memory with slack
// behind what is used, which the caller then copies out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrf::ffmpeg {

// Alignment of every scratch buffer; sizes are rounded up to it too, so a
// buffer ends on an aligned boundary.
inline constexpr std::size_t kScratchAlignment = 64;

// The step between picture rows in scratch memory that swscale reads or
// writes: aligned, with slack behind every row. FFmpeg's own picture
// buffers align rows to at most 64 bytes; a full 64 bytes of slack covers
// the longest block its vector code reads or stores past a row's last
// pixel.
inline int ScratchRowStride(int rowBytes) {
  constexpr int kRowSlack = 64;
  constexpr int kAlignment = static_cast<int>(kScratchAlignment);
  return (rowBytes + kAlignment - 1) / kAlignment * kAlignment + kRowSlack;
}

// Where scratch memory comes from. Tests put a guard page right behind each
// buffer, so a write past it faults in an ordinary build.
struct ScratchAllocator {
  void* (*allocate)(std::size_t bytes);
  void (*release)(void* memory);
};
// FFmpeg's own, aligned for its vector code.
const ScratchAllocator& FfmpegScratchAllocator();

class ScratchBuffer {
 public:
  explicit ScratchBuffer(const ScratchAllocator& allocator = FfmpegScratchAllocator())
      : allocator_(allocator) {}
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;
  ~ScratchBuffer() { Release(); }

  // At least bytes, aligned; kept and grown as needed. Null when out of memory.
  std::uint8_t* Reserve(std::size_t bytes);

 private:
  void Release();

  const ScratchAllocator& allocator_;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace qrf::ffmpeg
