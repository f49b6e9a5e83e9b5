// The pixel conversion from Y, Cb, Cr planes to B,G,R against swscale's own
// conversion of the same values, for every matrix and both ranges.
#include "decoding/conversion/ycbcr_to_bgr.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace qrf::ffmpeg {
namespace {

struct ColourCase {
  const char* name;
  int matrix;
  bool fullRange;
};

// Y, Cb and Cr in steps that reach both ends of the range's nominal values,
// one pixel each. (Far past them swscale's sums wrap: Y 240 with Cb 255 is
// blue 0 there, and 255 here.)
struct Grid {
  std::vector<std::uint8_t> y, cb, cr;
};

Grid EveryFewValues(bool fullRange) {
  const int low = fullRange ? 0 : 16;
  const int lumaHigh = fullRange ? 255 : 235;
  const int chromaHigh = fullRange ? 255 : 240;
  Grid grid;
  for (int y = low; y <= lumaHigh; y += 3) {
    for (int cb = low; cb <= chromaHigh; cb += 8) {
      for (int cr = low; cr <= chromaHigh; cr += 8) {
        grid.y.push_back(static_cast<std::uint8_t>(y));
        grid.cb.push_back(static_cast<std::uint8_t>(cb));
        grid.cr.push_back(static_cast<std::uint8_t>(cr));
      }
    }
  }
  return grid;
}

// swscale's B,G,R for the grid as one row of 4:4:4 pixels.
std::vector<std::uint8_t> SwscaleBgr(const Grid& grid, const ColourCase& c) {
  const int width = static_cast<int>(grid.y.size());
  // The range is set below, with the matrix.
  SwsContext* scaler = sws_getContext(width, 1, AV_PIX_FMT_YUV444P, width, 1, AV_PIX_FMT_BGR24,
                                      SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (!scaler) return {};
  int* table = nullptr;
  int* outputTable = nullptr;
  int range = 0, outputRange = 0, brightness = 0, contrast = 0, saturation = 0;
  sws_getColorspaceDetails(scaler, &table, &range, &outputTable, &outputRange, &brightness,
                           &contrast, &saturation);
  sws_setColorspaceDetails(scaler, sws_getCoefficients(c.matrix), c.fullRange ? 1 : 0, outputTable,
                           outputRange, brightness, contrast, saturation);
  // Room behind each row for swscale's vector code.
  std::vector<std::uint8_t> y(grid.y), cb(grid.cb), cr(grid.cr), bgr(3 * width + 64);
  y.resize(width + 64);
  cb.resize(width + 64);
  cr.resize(width + 64);
  const std::uint8_t* planes[4] = {y.data(), cb.data(), cr.data()};
  const int strides[4] = {width + 64, width + 64, width + 64};
  std::uint8_t* out[4] = {bgr.data()};
  const int outStrides[4] = {3 * width + 64};
  const int rows = sws_scale(scaler, planes, strides, 0, 1, out, outStrides);
  sws_freeContext(scaler);
  if (rows != 1) return {};
  bgr.resize(3 * width);
  return bgr;
}

TEST(YcbcrToBgr, MatchesSwscaleWithinOneStep) {
  const ColourCase cases[] = {
      {"BT.601", SWS_CS_ITU601, false},  {"BT.601 full", SWS_CS_ITU601, true},
      {"BT.709", SWS_CS_ITU709, false},  {"BT.709 full", SWS_CS_ITU709, true},
      {"FCC", SWS_CS_FCC, false},        {"SMPTE 240M", SWS_CS_SMPTE240M, false},
      {"BT.2020", SWS_CS_BT2020, false}, {"BT.2020 full", SWS_CS_BT2020, true},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Grid grid = EveryFewValues(c.fullRange);
    const std::vector<std::uint8_t> expected = SwscaleBgr(grid, c);
    ASSERT_EQ(expected.size(), 3 * grid.y.size());
    const YcbcrToBgr colours(sws_getCoefficients(c.matrix), c.fullRange);
    int worst = 0;
    for (std::size_t i = 0; i < grid.y.size(); ++i) {
      std::uint8_t bgr[3];
      colours.Convert(grid.y[i], grid.cb[i], grid.cr[i], bgr);
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(bgr[k] - expected[3 * i + k]));
    }
    EXPECT_LE(worst, 1);
  }
}

// Black, white and the primaries land where they belong; values past the
// range clip.
TEST(YcbcrToBgr, LimitedRangeEndsAndPrimaries) {
  const YcbcrToBgr colours(sws_getCoefficients(SWS_CS_ITU601), false);
  struct Pixel {
    std::uint8_t y, cb, cr;
    int b, g, r;
  };
  const Pixel pixels[] = {
      {16, 128, 128, 0, 0, 0},        {235, 128, 128, 255, 255, 255}, {0, 128, 128, 0, 0, 0},
      {255, 128, 128, 255, 255, 255}, {81, 90, 240, 0, 0, 255},       {145, 54, 34, 0, 255, 0},
      {41, 240, 110, 255, 0, 0},      {240, 255, 0, 255, 255, 57},
  };
  for (const Pixel& p : pixels) {
    std::uint8_t bgr[3];
    colours.Convert(p.y, p.cb, p.cr, bgr);
    EXPECT_NEAR(bgr[0], p.b, 1) << int{p.y} << "," << int{p.cb} << "," << int{p.cr};
    EXPECT_NEAR(bgr[1], p.g, 1) << int{p.y} << "," << int{p.cb} << "," << int{p.cr};
    EXPECT_NEAR(bgr[2], p.r, 1) << int{p.y} << "," << int{p.cb} << "," << int{p.cr};
  }
}

}  // namespace
}  // namespace qrf::ffmpeg
