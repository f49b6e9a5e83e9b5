/*
 * Turns a crop setting written as text into a PictureCrop, and copies a PictureCrop into the
 * transcoding parameters. ParseCrop knows two words and otherwise wants four numbers in the order
 * left, top, right, bottom. Bad text comes back as nullopt, so the caller can tell it from "none".
 */
#include "options/picture_crop.h"

#include <array>
#include <charconv>

namespace options {
namespace {

// Larger than any picture a decoder gives.
constexpr std::int32_t kMostPixels = 65535;

std::optional<std::int32_t> ParseSide(std::string_view text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars accepts a minus sign and stops quietly at the first non-digit, so -5 and 12px have
  // to be refused here.
  if (text.empty() || error != std::errc() || stop != end || value < 0 || value > kMostPixels) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<PictureCrop> ParseCrop(std::string_view text) {
  if (text == "auto") return kAutomaticCrop;
  if (text == "none") return PictureCrop{};
  std::array<std::int32_t, 4> sides{};
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const std::size_t colon = text.find(':');
    const bool last = i + 1 == sides.size();
    // Exactly three colons.
    if (last != (colon == std::string_view::npos)) return std::nullopt;
    // On the fourth pass colon is npos, and substr then takes all that is left.
    const std::optional<std::int32_t> side = ParseSide(text.substr(0, colon));
    if (!side) return std::nullopt;
    sides[i] = *side;
    if (!last) text.remove_prefix(colon + 1);
  }
  return PictureCrop{false, sides[0], sides[1], sides[2], sides[3]};
}

void ApplyCrop(const PictureCrop& crop, TranscodeParams& params) {
  params.autoCrop = crop.automatic ? 1 : 0;
  params.cropLeft = crop.automatic ? 0 : crop.left;
  params.cropTop = crop.automatic ? 0 : crop.top;
  params.cropRight = crop.automatic ? 0 : crop.right;
  params.cropBottom = crop.automatic ? 0 : crop.bottom;
}

}  // namespace options
