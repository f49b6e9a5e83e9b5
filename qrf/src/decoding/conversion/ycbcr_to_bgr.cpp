#include "decoding/conversion/ycbcr_to_bgr.h"

namespace qrf::ffmpeg {
namespace {

// Limited range spans 219 luma and 224 chroma steps of the 255.
constexpr std::int64_t kFullSteps = 255;
constexpr std::int64_t kLumaSteps = 219;
constexpr std::int64_t kChromaSteps = 224;
constexpr std::int32_t kLimitedBlack = 16;

// The tables' chroma steps are limited range's; full range has more of them.
std::int32_t ForRange(int coefficient, bool fullRange) {
  return static_cast<std::int32_t>(fullRange ? coefficient * kChromaSteps / kFullSteps
                                             : coefficient);
}

}  // namespace

YcbcrToBgr::YcbcrToBgr(const int coefficients[4], bool fullRange)
    : lumaScale_(static_cast<std::int32_t>(fullRange ? std::int64_t{1} << kShift
                                                     : (std::int64_t{1} << kShift) * kFullSteps /
                                                           kLumaSteps)),
      lumaOffset_(fullRange ? 0 : kLimitedBlack),
      crToR_(ForRange(coefficients[0], fullRange)),
      cbToB_(ForRange(coefficients[1], fullRange)),
      cbToG_(ForRange(coefficients[2], fullRange)),
      crToG_(ForRange(coefficients[3], fullRange)) {}

}  // namespace qrf::ffmpeg
