// Trim points, which both front ends keep to a tenth of a second.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qrf/qrf.h"

namespace options {

inline constexpr std::int64_t kUnitsPerTenth = QRF_UNITS_PER_SECOND / 10;

// 100-ns units to the nearest tenth of a second.
std::int64_t TenthsOf(std::int64_t units);

// Tenths of a second as H:MM:SS.s.
std::string TenthsText(std::int64_t tenths);

// H:MM:SS or seconds, either with at most one decimal; nothing when the
// text is neither or negative.
std::optional<std::int64_t> ParseTenths(std::string_view text);

}  // namespace options
