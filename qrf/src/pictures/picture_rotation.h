// The user's rotation and mirror of the bound image, done on its pixels in
// one walk. Debian's iluRotate corrupts the heap on pictures that are not
// square, so the library turns pictures itself.
#pragma once

#include <cstdint>
#include <vector>

#include "core/picture_turn.h"

namespace qrf {

// rotation: 1 a quarter turn left, 2 a half turn, 3 a quarter turn right,
// as a viewer sees the picture; 1 and 3 leave an H x W picture. mirror,
// after the rotation: 1 left to right, 2 top to bottom. Other values leave
// the picture as it is.
PictureTurn UserTurn(int rotation, int mirror);

// Turns the bound image; it ends up 8-bit B,G,R, `scratch` holding the
// turned pixels on the way. Caller holds ImageLock().
void TurnBoundImage(const PictureTurn& turn, std::vector<std::uint8_t>& scratch);

// Converts the bound image to 8-bit B,G,R unless it already is.
void MakeBoundImageBGR();

}  // namespace qrf
