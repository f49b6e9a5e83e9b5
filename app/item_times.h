// Trim points as the file list shows them: whole seconds as H:MM:SS.
#pragma once

#include <QString>
#include <cstdint>

#include "qrf/qrf.h"

// The library's time unit, under the name the program's code uses.
inline constexpr std::int64_t kUnitsPerSecond = QRF_UNITS_PER_SECOND;

QString FormatItemTime(int seconds);
