/*
 * Builds the messages for a file that does not open, a failed or finished job, and a trim range
 * that holds nothing. The functions keep no state and can be called in any order. Codes with a
 * known cause get a fixed sentence, while the rest fall through to a hexadecimal text made by
 * Format and Hex32. Range messages print their times through ClockText.
 */
#include "options/status_texts.h"

#include <cstdio>

#include "qrf/qrf.h"

namespace options {
namespace {

// The arguments reach snprintf as they are, so callers cast them to the exact type of each
// conversion, such as long long for %lld. Text beyond 127 characters is cut off.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Keeps the low 32 bits, so a negative code prints as eight digits even where intptr_t is wider:
// -1 gives ffffffff.
unsigned Hex32(std::intptr_t value) {
  return static_cast<unsigned>(static_cast<std::uint32_t>(value));
}

}  // namespace

std::string OpenErrorText(std::int32_t result, Host host) {
  switch (result) {
    case QRF_E_NOT_MEDIA:
      return "This is not a video file.";
    case QRF_E_DAMAGED:
      return "This file is damaged or incomplete.";
    case QRF_E_NO_SOUND:
      return host == Host::Program ? "This file has no sound. Turn on Tools > Silent sound to "
                                     "convert it with silence."
                                   : "This file has no sound. Use --silent-sound to convert it "
                                     "with silence.";
    case QRF_E_CANNOT_RENDER:
      return "No codec is available for this video format. Please install the codec and the "
             "latest FFmpeg libraries";
    case QRF_E_NO_AUDIO:
      return "No audio codec is available for this file. Please install a correct codec";
    case QRF_E_NO_VIDEO:
      return "No video codec is available for this file. Please install a correct codec";
    case QRF_E_FILE_NOT_FOUND:
      return "The file cannot be found.";
    case QRF_E_ACCESS_DENIED:
      return "The file cannot be read: permission denied.";
    case QRF_E_IS_FOLDER:
      return "This is a folder, not a video file.";
    default:
      return Format("Unknown error = 0x%lx", static_cast<unsigned long>(Hex32(result)));
  }
}

// kind decides how code is read: as a result for FAIL_RESULT, not at all for FAIL_RATE_TOO_LOW,
// and as a bare number beside kind otherwise.
std::string FailureText(std::uintptr_t kind, std::intptr_t code) {
  switch (kind) {
    case FAIL_RESULT:
      if (code == QRF_E_OUTPUT_FULL) return "The output folder is full.";
      if (code == QRF_E_TEMP_FULL) return "The temporary folder is full.";
      if (code == QRF_E_NO_PICTURES) {
        return "There is no picture between the start and the end.";
      }
      // A job fails for its sound only when it was told which track to take.
      if (code == QRF_E_NO_SOUND) return "The chosen sound track is not in this file.";
      if (code == QRF_E_NO_AUDIO) {
        return "No audio codec is available for the chosen sound track. Please install a "
               "correct codec";
      }
      return Format("Failed result = 0x%x", Hex32(code));
    case FAIL_RATE_TOO_LOW:
      return "Please select larger graphic data size or smaller frame rate.";
    default:
      return Format("Unknown error = 0x%x, 0x%0x", Hex32(static_cast<std::intptr_t>(kind)),
                    Hex32(code));
  }
}

std::string FinishText(std::int64_t smoothedMilliseconds) {
  if (smoothedMilliseconds <= 0) return kStatusFinish;
  // Tenths, rounded up: a smoothed moment never reads as none.
  const std::int64_t tenths = (smoothedMilliseconds + 99) / 100;
  // For 1250 ms, tenths is 1349 / 100 = 13 and the text says 1.3 s; 1 ms gives 0.1 s.
  return Format("%s (%lld.%lld s of noise smoothed to fit)", kStatusFinish,
                static_cast<long long>(tenths / 10), static_cast<long long>(tenths % 10));
}

// 3725 seconds read 1:02:05. Hours are not wrapped into days.
std::string ClockText(std::int64_t seconds) {
  return Format("%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
}

// An empty result means the range holds something. The start is compared with the duration first,
// so a start beyond the file is reported as such even when the end is also before it.
std::string EmptyRangeText(std::int64_t start, std::int64_t end, std::int64_t duration) {
  if (start >= duration) {
    return "The start lies after the end of the file (" +
           ClockText(duration / QRF_UNITS_PER_SECOND) + ").";
  }
  if (end <= start) {
    return "The end does not lie after the start (" + ClockText(start / QRF_UNITS_PER_SECOND) +
           ").";
  }
  return {};
}

}  // namespace options
