#include "decoding/borders/border_detection.h"

#include <algorithm>
#include <vector>

namespace qrf {
namespace {

// A pixel whose brightest channel is above this is not black: limited-range
// black with coding noise stays well below it, dark blue or red do not.
constexpr int kBlackLevel = 32;
// A row or column is border while at most 1 in this many of its pixels is
// lit: a stray bright speck of coding noise in a bar does not end it.
constexpr int kStraySpecks = 64;
// Clearly lit: a picture counts when at least 1 in this many of its pixels
// is above kLitLevel.
constexpr int kLitLevel = 48;
constexpr int kLitShare = 8;
// Bars of one axis are of like size when the smaller is at least this
// fraction of the larger; a dark edge on one side only is picture.
constexpr int kLikeSize = 2;
// What an axis keeps at the least, besides half the picture.
constexpr int kLeastKept = 16;

// How many leading entries are border.
int LeadingBorder(const std::vector<int>& litCounts, int length, bool reversed) {
  const int count = static_cast<int>(litCounts.size());
  for (int i = 0; i < count; ++i) {
    const int lit = litCounts[static_cast<std::size_t>(reversed ? count - 1 - i : i)];
    if (lit * kStraySpecks > length) return i;
  }
  return count;
}

struct AxisCrop {
  int first = 0;
  int last = 0;
};

AxisCrop AgreedAxis(int first, int last, int length) {
  const int smaller = std::min(first, last);
  const int larger = std::max(first, last);
  if (smaller == 0 || smaller * kLikeSize < larger) return {};
  const int kept = length - first - last;
  if (kept * 2 < length || kept < kLeastKept) return {};
  return {first & ~1, last & ~1};
}

}  // namespace

BorderMeasure MeasureBorders(const std::uint8_t* rgb, std::ptrdiff_t stride, int width,
                             int height) {
  if (!rgb || width <= 0 || height <= 0) return {};
  std::vector<int> rowsLit(static_cast<std::size_t>(height));
  std::vector<int> columnsLit(static_cast<std::size_t>(width));
  std::int64_t clearlyLit = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* pixel = rgb + stride * y;
    int lit = 0;
    for (int x = 0; x < width; ++x, pixel += 3) {
      const int level = std::max({pixel[0], pixel[1], pixel[2]});
      if (level > kBlackLevel) {
        ++lit;
        ++columnsLit[static_cast<std::size_t>(x)];
      }
      if (level > kLitLevel) ++clearlyLit;
    }
    rowsLit[static_cast<std::size_t>(y)] = lit;
  }
  BorderMeasure measure;
  measure.lit = clearlyLit * kLitShare >= std::int64_t{width} * height;
  measure.borders = {LeadingBorder(columnsLit, height, false), LeadingBorder(rowsLit, width, false),
                     LeadingBorder(columnsLit, height, true), LeadingBorder(rowsLit, width, true)};
  return measure;
}

PictureBorders AgreedBorders(std::span<const BorderMeasure> measures, int width, int height) {
  bool anyLit = false;
  PictureBorders least{width, height, width, height};
  for (const BorderMeasure& measure : measures) {
    if (!measure.lit) continue;
    anyLit = true;
    least.left = std::min(least.left, measure.borders.left);
    least.top = std::min(least.top, measure.borders.top);
    least.right = std::min(least.right, measure.borders.right);
    least.bottom = std::min(least.bottom, measure.borders.bottom);
  }
  if (!anyLit) return {};
  const AxisCrop across = AgreedAxis(least.left, least.right, width);
  const AxisCrop down = AgreedAxis(least.top, least.bottom, height);
  return {across.first, down.first, across.last, down.last};
}

}  // namespace qrf
