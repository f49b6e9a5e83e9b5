// A picture turned by quarter turns and mirrored, as one walk through its
// pixels: the decoder's turn by the display matrix and the user's rotation
// and mirror are both such a turn.
#pragma once

#include <cstddef>

namespace qrf {

// A turned picture's rows are the source's columns; the reversals run the
// source's columns or rows the other way (a mirror, or with the turn, its
// direction).
struct PictureTurn {
  bool turned = false;
  bool reverseColumns = false;
  bool reverseRows = false;
};

// Where the turned picture's pixels lie in a width x height source whose
// pixels are `pixelStep` apart and whose rows, from the top, `rowStride`
// apart (negative for rows stored bottom-up, counted from the top row):
// pixel x of row y (from the top) lies first + y * across + x * along from
// the top row's first pixel.
struct TurnWalk {
  std::ptrdiff_t first = 0;
  std::ptrdiff_t along = 0;
  std::ptrdiff_t across = 0;
};

inline TurnWalk WalkOf(const PictureTurn& turn, int width, int height, std::ptrdiff_t pixelStep,
                       std::ptrdiff_t rowStride) {
  const std::ptrdiff_t column = turn.reverseColumns ? -pixelStep : pixelStep;
  const std::ptrdiff_t row = turn.reverseRows ? -rowStride : rowStride;
  return {(turn.reverseRows ? rowStride * (height - 1) : 0) +
              (turn.reverseColumns ? pixelStep * (width - 1) : 0),
          turn.turned ? row : column, turn.turned ? column : row};
}

}  // namespace qrf
