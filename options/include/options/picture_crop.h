// What is cut off the source's pictures before they are fitted: black
// borders found in each source, nothing, or the user's own pixels per side.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "qrf/qrf.h"

namespace options {

struct PictureCrop {
  bool automatic = false;
  // Pixels of the picture as a player shows it, used when not automatic.
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

inline constexpr PictureCrop kAutomaticCrop{true};

// "auto", "none" or "L:T:R:B", four whole numbers of pixels from 0 to
// 65535; nothing for any other text.
std::optional<PictureCrop> ParseCrop(std::string_view text);

// Sets the block's autoCrop and crop sides.
void ApplyCrop(const PictureCrop& crop, TranscodeParams& params);

}  // namespace options
