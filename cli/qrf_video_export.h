// qrfconv --export-video: a QRF file as an ordinary Matroska video that any
// player or editor opens: lossless FFV1 pictures at the header's frame rate
// and the sound as 16-bit PCM.
#pragma once

#include <atomic>
#include <string>

#include "qrf_export.h"

namespace qrfconv {

// Writes the C pictures a player plays, one every 1/F second, and the whole
// sound to `video`, which must not exist yet. Written under a temporary name
// beside it and renamed at the end: a failure or `interrupt` leaves nothing.
ExportOutcome ExportVideo(const std::string& qrfPath, const std::string& video,
                          const std::atomic<bool>& interrupt);

}  // namespace qrfconv
