#include "pictures/picture_rotation.h"

#include <IL/il.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qrf {
namespace {

constexpr int kPixelBytes = 3;

// Where stored pixel (x, r) of a w x h picture goes, in stored coordinates of
// the turned picture. Stored row 0 is the bottom row as a viewer sees it, so a
// turn to the viewer's left maps the viewer's (x, y) to (y, w - 1 - x), which
// in stored rows reads (h - 1 - r, x).
struct Target {
  int x;
  int row;
};

Target Turn(int rotation, int x, int row, int w, int h) {
  switch (rotation) {
    case 1:
      return {h - 1 - row, x};
    case 3:
      return {row, w - 1 - x};
    default:
      return {w - 1 - x, h - 1 - row};
  }
}

}  // namespace

void MakeBoundImageBGR() {
  if (ilGetInteger(IL_IMAGE_FORMAT) != IL_BGR || ilGetInteger(IL_IMAGE_TYPE) != IL_UNSIGNED_BYTE) {
    ilConvertImage(IL_BGR, IL_UNSIGNED_BYTE);
  }
}

void RotateBoundImage(int rotation, std::vector<std::uint8_t>& turned) {
  if (rotation < 1 || rotation > 3) return;
  MakeBoundImageBGR();
  const int w = ilGetInteger(IL_IMAGE_WIDTH);
  const int h = ilGetInteger(IL_IMAGE_HEIGHT);
  const std::uint8_t* from = ilGetData();
  if (w <= 0 || h <= 0 || from == nullptr) return;

  const bool quarter = rotation != 2;
  const int turnedWidth = quarter ? h : w;
  const int turnedHeight = quarter ? w : h;
  turned.resize(static_cast<std::size_t>(w) * h * kPixelBytes);
  for (int row = 0; row < h; ++row) {
    for (int x = 0; x < w; ++x) {
      const Target to = Turn(rotation, x, row, w, h);
      std::memcpy(&turned[(static_cast<std::size_t>(to.row) * turnedWidth + to.x) * kPixelBytes],
                  from, kPixelBytes);
      from += kPixelBytes;
    }
  }
  ilTexImage(turnedWidth, turnedHeight, 1, kPixelBytes, IL_BGR, IL_UNSIGNED_BYTE, turned.data());
}

}  // namespace qrf
