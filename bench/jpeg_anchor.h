// The anchor a record is measured against: the reference pictures of the
// record stacked into a strip of the record's shape and coded by libjpeg
// with its defaults (4:2:0, as cjpeg does) at the highest quality whose
// JPEG fits the record's room.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "reader/qrf_reader.h"

namespace quality {

// The pictures one below the other, each in a band of `bandHeight` rows
// whose rows below the picture mirror its bottom rows, as the library pads.
qrf::RgbImage StackStrip(const std::vector<qrf::RgbImage>& pictures, int bandHeight);

// The top `height` rows of each band of `bandHeight` rows.
std::vector<qrf::RgbImage> Unstack(const qrf::RgbImage& strip, int height, int bandHeight);

struct AnchorJpeg {
  int quality = 0;  // 1 to 100; 1 also when not even that fits
  std::vector<std::uint8_t> bytes;
};

// Binary search over quality 1..100 for the highest whose JPEG has at most
// `room` bytes; `optimised` has libjpeg compute Huffman tables for the
// picture (cjpeg -optimize) instead of using the standard ones. Nothing when
// libjpeg fails.
std::optional<AnchorJpeg> FitJpeg(const qrf::RgbImage& strip, std::size_t room, bool optimised);

// Nothing when libjpeg rejects the stream.
std::optional<qrf::RgbImage> DecodeJpeg(const std::vector<std::uint8_t>& bytes);

}  // namespace quality
