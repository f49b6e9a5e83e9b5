/*
 * Builds clip paths and test names, and reads picture numbers from decoded rows.
 */
#include "media_clips.h"

#include <algorithm>

namespace qrf::testing {

std::string MediaPath(const std::string& name) { return std::string(QRF_TEST_MEDIA) + "/" + name; }

std::string ClipTestName(std::string clip) {
  std::replace(clip.begin(), clip.end(), '.', '_');
  return clip;
}

// Row y from the top is stored at height - 1 - y, and the bytes are swapped from B,G,R to R,G,B.
int PictureNumber(const std::uint8_t* rows, int width, int height, std::size_t stride) {
  return PictureNumberOf(width, height, [&](int x, int y) {
    const std::uint8_t* p = rows + stride * static_cast<std::size_t>(height - 1 - y) + 3 * x;
    return std::array<std::uint8_t, 3>{p[2], p[1], p[0]};
  });
}

}  // namespace qrf::testing
