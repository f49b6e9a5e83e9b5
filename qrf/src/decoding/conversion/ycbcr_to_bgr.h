// Y, Cb, Cr to B, G, R at one pixel, by a colour matrix from swscale's
// coefficient tables. swscale's own converter from 4:4:4 planes to packed
// pixels has no vector code and took a third of the scaling time of a small
// picture; done while the picture is turned it costs next to nothing.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qrf::ffmpeg {

class YcbcrToBgr {
 public:
  // coefficients: as sws_getCoefficients gives them (Cr to R, Cb to B, Cb
  // and Cr to G, 16.16 fixed point, for limited-range chroma).
  YcbcrToBgr(const int coefficients[4], bool fullRange);

  void Convert(std::uint8_t y, std::uint8_t cb, std::uint8_t cr, std::uint8_t* bgr) const {
    const std::int32_t luma = lumaScale_ * (y - lumaOffset_) + kHalf;
    const std::int32_t u = cb - kChromaZero;
    const std::int32_t v = cr - kChromaZero;
    bgr[0] = Clip(luma + cbToB_ * u);
    bgr[1] = Clip(luma - cbToG_ * u - crToG_ * v);
    bgr[2] = Clip(luma + crToR_ * v);
  }

 private:
  static constexpr int kShift = 16;
  static constexpr std::int32_t kHalf = 1 << (kShift - 1);
  static constexpr std::int32_t kChromaZero = 128;

  static std::uint8_t Clip(std::int32_t value) {
    return static_cast<std::uint8_t>(std::clamp(value >> kShift, 0, 255));
  }

  std::int32_t lumaScale_;
  std::int32_t lumaOffset_;
  std::int32_t crToR_;
  std::int32_t cbToB_;
  std::int32_t cbToG_;
  std::int32_t crToG_;
};

}  // namespace qrf::ffmpeg
