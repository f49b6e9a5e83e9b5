// Exact quarter and half turns of the bound image, done on its pixels.
// Debian's iluRotate corrupts the heap on pictures that are not square, so
// the library turns pictures itself.
#pragma once

#include <cstdint>
#include <vector>

namespace qrf {

// rotation: 1 a quarter turn left, 2 a half turn, 3 a quarter turn right,
// as a viewer sees the picture; 1 and 3 leave an H x W picture. Any other
// value leaves the image as it is. The bound image ends up 8-bit B,G,R;
// `scratch` holds the turned pixels on the way. Caller holds ImageLock().
void RotateBoundImage(int rotation, std::vector<std::uint8_t>& scratch);

// Converts the bound image to 8-bit B,G,R unless it already is.
void MakeBoundImageBGR();

}  // namespace qrf
