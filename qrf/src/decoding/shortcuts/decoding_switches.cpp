/*
 * Turns environment variables into yes or no answers that stay as the first call found them.
 */
#include "decoding/shortcuts/decoding_switches.h"

#include <cstdlib>
#include <string_view>

namespace qrf::ffmpeg {
namespace {

bool Asked(const char* variable) {
  const char* value = std::getenv(variable);
  // Unset, empty, "true" and "01" all count as off.
  return value && std::string_view(value) == "1";
}

}  // namespace

bool EveryPictureInFull() {
  static const bool every = Asked("QRF_DECODE_EVERY_PICTURE");
  return every;
}

bool DecodeCountsWanted() {
  static const bool wanted = Asked("QRF_DECODE_COUNTS");
  return wanted;
}

}  // namespace qrf::ffmpeg
