// Trim points as the file list and the slider show them: tenths of a
// second as H:MM:SS.s.
#pragma once

#include <QString>
#include <cstdint>

#include "qrf/qrf.h"

// The library's time unit, under the name the program's code uses.
inline constexpr std::int64_t kUnitsPerSecond = QRF_UNITS_PER_SECOND;

QString FormatItemTime(std::int64_t tenths);
