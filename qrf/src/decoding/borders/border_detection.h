// Black borders (letterbox and pillarbox bars) found from a few pictures
// of a source: each picture measured alone, then the crop they agree on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/media_types.h"

namespace qrf {

// What one picture shows of its borders: the black rows and columns at
// each edge, and whether enough of it is clearly lit to judge by (a dark
// scene or a fade shows its own darkness as borders).
struct BorderMeasure {
  bool lit = false;
  PictureBorders borders{};
};

// Measures packed R,G,B rows, `stride` bytes apart, of width x height.
BorderMeasure MeasureBorders(const std::uint8_t* rgb, std::ptrdiff_t stride, int width, int height);

// The borders to cut from pictures of width x height that gave `measures`:
// each side's least border over the lit pictures, an axis only where both
// its sides show one of like size and at least half the picture is kept
// that way, each side rounded down to even. None without a lit picture.
PictureBorders AgreedBorders(std::span<const BorderMeasure> measures, int width, int height);

}  // namespace qrf
