// Arbitrary bytes as a skin bitmap: skins come from anywhere, and a file
// either decodes to a whole picture or to nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "skin/skin_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SkinBitmap bitmap = DecodeSkinBitmap(std::as_bytes(std::span(data, size)));
  if (bitmap.image.isNull()) {
    if (bitmap.fileBitsPerPixel != 0) std::abort();
    return 0;
  }
  // Every pixel of a decoded picture is readable, palette entries included.
  std::uint32_t sum = 0;
  for (int y = 0; y < bitmap.image.height(); ++y) {
    for (int x = 0; x < bitmap.image.width(); ++x) sum += bitmap.image.pixel(x, y);
  }
  volatile std::uint32_t read = sum;
  (void)read;
  return 0;
}
