/*
 * Works out how a rotation and a mirror combine into one turn, and applies a turn to the image
 * bound in the image library. UserTurn only computes from its two settings. TurnBoundImage brings
 * the bound image to 3-byte pixels, copies them in turned order into the caller's buffer and loads
 * that back into the same image, so the right image must be bound beforehand.
 */
#include "pictures/picture_rotation.h"

#include <IL/il.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qrf {
namespace {

constexpr int kPixelBytes = 3;

}  // namespace

PictureTurn UserTurn(int rotation, int mirror) {
  PictureTurn turn;
  switch (rotation) {
    case 1:
      turn = {true, true, false};
      break;
    case 2:
      turn = {false, true, true};
      break;
    case 3:
      turn = {true, false, true};
      break;
    default:
      break;
  }
  // A mirror reverses the turned picture's columns or rows, which are the
  // source's rows or columns when it is turned.
  if (mirror == 1) (turn.turned ? turn.reverseRows : turn.reverseColumns) ^= true;
  // Toggling lets a mirror cancel a reversal: rotation 2 reverses both, so mirror 1 leaves only
  // reverseRows, the same turn as mirror 2 alone.
  if (mirror == 2) (turn.turned ? turn.reverseColumns : turn.reverseRows) ^= true;
  return turn;
}

void MakeBoundImageBGR() {
  if (ilGetInteger(IL_IMAGE_FORMAT) != IL_BGR || ilGetInteger(IL_IMAGE_TYPE) != IL_UNSIGNED_BYTE) {
    ilConvertImage(IL_BGR, IL_UNSIGNED_BYTE);
  }
}

void TurnBoundImage(const PictureTurn& turn, std::vector<std::uint8_t>& turned) {
  if (!turn.turned && !turn.reverseColumns && !turn.reverseRows) return;
  // Converted before ilGetData, since a conversion can replace the pixel storage and the walk
  // steps by kPixelBytes.
  MakeBoundImageBGR();
  const int w = ilGetInteger(IL_IMAGE_WIDTH);
  const int h = ilGetInteger(IL_IMAGE_HEIGHT);
  const std::uint8_t* stored = ilGetData();
  if (w <= 0 || h <= 0 || stored == nullptr) return;

  // Stored bottom-up: the walk starts from the top row and steps back.
  const std::ptrdiff_t rowBytes = std::ptrdiff_t{w} * kPixelBytes;
  const std::uint8_t* top = stored + rowBytes * (h - 1);
  const TurnWalk walk = WalkOf(turn, w, h, kPixelBytes, -rowBytes);
  const int turnedWidth = turn.turned ? h : w;
  const int turnedHeight = turn.turned ? w : h;
  const auto turnedRow = static_cast<std::size_t>(turnedWidth) * kPixelBytes;
  turned.resize(static_cast<std::size_t>(w) * h * kPixelBytes);
  std::ptrdiff_t first = walk.first;
  for (int y = 0; y < turnedHeight; ++y, first += walk.across) {
    // Rows are filled from the buffer's end, so the result is bottom-up again.
    std::uint8_t* to = turned.data() + turnedRow * static_cast<std::size_t>(turnedHeight - 1 - y);
    std::ptrdiff_t from = first;
    for (int x = 0; x < turnedWidth; ++x, from += walk.along, to += kPixelBytes) {
      std::memcpy(to, top + from, kPixelBytes);
    }
  }
  ilTexImage(turnedWidth, turnedHeight, 1, kPixelBytes, IL_BGR, IL_UNSIGNED_BYTE, turned.data());
}

}  // namespace qrf
