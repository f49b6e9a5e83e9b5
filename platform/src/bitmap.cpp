/*
 * Copies decoder rows into heap bitmaps that travel as integer handles. A handle is the address of
 * a Bitmap, which owns its pixel array, so each one created must go to DeleteHostBitmap exactly
 * once. An atomic count of live bitmaps rises on creation and falls on deletion.
 */
#include "platform/bitmap.h"

#include <atomic>
#include <new>

namespace platform {
namespace {

struct Bitmap {
  int width;
  int height;
  std::uint32_t* pixels;
};

std::atomic<int> g_live{0};

}  // namespace

HostBitmap CreateHostBitmapFromBGR(int width, int height, const std::uint8_t* rows, int stride,
                                   bool bottomUp) {
  if (width <= 0 || height <= 0 || rows == nullptr) return 0;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  auto* pixels = new (std::nothrow) std::uint32_t[count];
  auto* bitmap = new (std::nothrow) Bitmap{width, height, pixels};
  // Either allocation may have failed alone; deleting the null one does nothing.
  if (!pixels || !bitmap) {
    delete[] pixels;
    delete bitmap;
    return 0;
  }
  for (int y = 0; y < height; ++y) {
    const int stored = bottomUp ? height - 1 - y : y;
    const std::uint8_t* in = rows + static_cast<std::ptrdiff_t>(stored) * stride;
    std::uint32_t* out = pixels + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x, in += 3) {
      // Bytes 01 02 03 are blue, green and red, and become 0xFF030201.
      out[x] = 0xFF000000u | (std::uint32_t{in[2]} << 16) | (std::uint32_t{in[1]} << 8) | in[0];
    }
  }
  g_live.fetch_add(1);
  return reinterpret_cast<HostBitmap>(bitmap);
}

void DeleteHostBitmap(HostBitmap handle) {
  auto* bitmap = reinterpret_cast<Bitmap*>(handle);
  if (!bitmap) return;
  delete[] bitmap->pixels;
  delete bitmap;
  g_live.fetch_sub(1);
}

// The view borrows the pixels, so it must not be used after DeleteHostBitmap.
HostBitmapView ViewHostBitmap(HostBitmap handle) {
  auto* bitmap = reinterpret_cast<Bitmap*>(handle);
  if (!bitmap) return {};
  return {bitmap->width, bitmap->height, bitmap->pixels};
}

int LiveHostBitmaps() { return g_live.load(); }

}  // namespace platform
