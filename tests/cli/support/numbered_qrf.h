// QRF files of the numbered test clips, written in-process through the five
// exports, and the numbers their pictures carry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/qrf_reader.h"

namespace qrfconv::testing {

struct NumberedQrf {
  int frameRate = 10;                         // P
  bool optimizer = false;                     // one record a second
  int startSeconds = 2;                       // of the source
  int endSeconds = 5;                         // 0: the whole source
  const char* source = "conversion_10s.avi";  // 25 pictures a second
  int width = 96;  // of the target box; 85x64 shown for conversion_10s.avi
  int height = 64;
};

// Converts the clip to `destination`, 22050 Hz stereo; false when the
// conversion fails.
bool WriteNumberedQrf(const NumberedQrf& clip, const std::string& destination);

// The clip's picture shown at `seconds` into the source.
inline int ClipNumberAt(double seconds) { return static_cast<int>(seconds * 25); }

// The number a picture of the clips carries; -1 when it shows none.
int PictureNumber(const qrf::RgbImage& picture);

// The number picture n of the file shows; -1 with a test failure when the
// reader gives none.
int PlayedNumber(qrf::QrfReader& reader, std::int64_t n);
// The numbers of every picture a player plays, in playing order.
std::vector<int> PlayedNumbers(qrf::QrfReader& reader);

}  // namespace qrfconv::testing
