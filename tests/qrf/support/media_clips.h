// The clips scripts/make-test-media makes, and how to read the number every
// one of their pictures carries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qrf::testing {

inline constexpr int kClipWidth = 320;
inline constexpr int kClipHeight = 240;
inline constexpr double kClipSeconds = 3.0;
inline constexpr double kPictureSeconds = 1.0 / 25;

// Full path of a clip in the test-media folder.
std::string MediaPath(const std::string& name);

// "clip.avi" -> "clip_avi": a clip's name as part of a test's name.
std::string ClipTestName(std::string clip);

// The picture number of a test picture whose pixel x (from the left), y
// (from the top) is rgb(x, y), an R,G,B array. -1 when the colour bands
// below the number are not where they belong (wrong channel order or rows
// upside down).
template <typename Rgb>
int PictureNumberOf(int width, int height, Rgb rgb) {
  constexpr int kNumberBits = 10;
  const auto bright = [](int v) { return v > 128; };
  // Below the number: red, green and blue bands, a quarter of the height each.
  const int x = width / 2;
  const std::array<std::uint8_t, 3> red = rgb(x, height * 3 / 8);
  const std::array<std::uint8_t, 3> green = rgb(x, height * 5 / 8);
  const std::array<std::uint8_t, 3> blue = rgb(x, height * 7 / 8);
  if (!bright(red[0]) || bright(red[2]) || !bright(green[1]) || bright(green[0]) ||
      !bright(blue[2]) || bright(blue[0])) {
    return -1;
  }
  int number = 0;
  for (int bit = 0; bit < kNumberBits; ++bit) {
    const int blockCentre = (2 * bit + 1) * width / (2 * kNumberBits);
    if (bright(rgb(blockCentre, height / 8)[1])) number |= 1 << bit;
  }
  return number;
}

// The picture number of a decoded test picture: B,G,R rows bottom-up, each
// `stride` bytes apart.
int PictureNumber(const std::uint8_t* rows, int width, int height, std::size_t stride);

}  // namespace qrf::testing
