// QRF files of the numbered test clips, written in-process through the five
// exports, and the numbers their pictures carry.
#pragma once

#include <cstdint>
#include <string>

#include "reader/qrf_reader.h"

namespace qrfconv::testing {

struct NumberedQrf {
  int frameRate = 10;      // P
  bool optimizer = false;  // one record a second
  int startSeconds = 2;    // of conversion_10s.avi, 25 pictures a second
  int endSeconds = 5;
};

// Converts conversion_10s.avi to `destination` at 96x64 (85x64 shown),
// 22050 Hz stereo; false when the conversion fails.
bool WriteNumberedQrf(const NumberedQrf& clip, const std::string& destination);

// The clip's picture shown at `seconds` into the source.
inline int ClipNumberAt(double seconds) { return static_cast<int>(seconds * 25); }

// The number a picture of the clips carries; -1 when it shows none.
int PictureNumber(const qrf::RgbImage& picture);

}  // namespace qrfconv::testing
