#include "media_clips.h"

#include <algorithm>

namespace qrf::testing {
namespace {

constexpr int kNumberBits = 10;

struct Bgr {
  std::uint8_t b, g, r;
};

// The pixel at x, counted from the left, and y, counted from the top.
Bgr PixelAt(const std::uint8_t* rows, int height, std::size_t stride, int x, int y) {
  const std::uint8_t* p = rows + stride * static_cast<std::size_t>(height - 1 - y) + 3 * x;
  return {p[0], p[1], p[2]};
}

bool Bright(std::uint8_t v) { return v > 128; }

}  // namespace

std::string MediaPath(const std::string& name) { return std::string(QRF_TEST_MEDIA) + "/" + name; }

std::string ClipTestName(std::string clip) {
  std::replace(clip.begin(), clip.end(), '.', '_');
  return clip;
}

int PictureNumber(const std::uint8_t* rows, int width, int height, std::size_t stride) {
  // Below the number: red, green and blue bands, a quarter of the height each.
  const int x = width / 2;
  const Bgr red = PixelAt(rows, height, stride, x, height * 3 / 8);
  const Bgr green = PixelAt(rows, height, stride, x, height * 5 / 8);
  const Bgr blue = PixelAt(rows, height, stride, x, height * 7 / 8);
  if (!Bright(red.r) || Bright(red.b) || !Bright(green.g) || Bright(green.r) || !Bright(blue.b) ||
      Bright(blue.r)) {
    return -1;
  }
  int number = 0;
  for (int bit = 0; bit < kNumberBits; ++bit) {
    const int blockCentre = (2 * bit + 1) * width / (2 * kNumberBits);
    if (Bright(PixelAt(rows, height, stride, blockCentre, height / 8).g)) number |= 1 << bit;
  }
  return number;
}

}  // namespace qrf::testing
