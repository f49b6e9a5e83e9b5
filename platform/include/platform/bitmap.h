// Bitmaps handed from the library to its host: 32-bit pixels 0xffRRGGBB,
// rows top-down, laid out as QImage::Format_RGB32 expects.
#pragma once

#include <cstdint>

namespace platform {

using HostBitmap = std::uintptr_t;  // 0 is never valid; travels in lParam

// rows: the first of `height` B,G,R rows as they lie in memory, `stride`
// bytes apart; bottomUp says the first stored row is the bottom one.
// Returns 0 for a non-positive size or when memory runs out.
HostBitmap CreateHostBitmapFromBGR(int width, int height, const std::uint8_t* rows, int stride,
                                   bool bottomUp);

void DeleteHostBitmap(HostBitmap bitmap);

struct HostBitmapView {
  int width = 0;
  int height = 0;
  const std::uint32_t* pixels = nullptr;  // width * height, rows top-down
};

// Empty view for 0 or a deleted handle.
HostBitmapView ViewHostBitmap(HostBitmap bitmap);

// How many bitmaps exist right now (leak checks).
int LiveHostBitmaps();

}  // namespace platform
