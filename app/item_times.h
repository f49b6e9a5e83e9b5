// Trim points as the file list shows them: whole seconds as H:MM:SS.
#pragma once

#include <QString>

#include <cstdint>

// The library counts time in 100-ns units.
inline constexpr std::int64_t kUnitsPerSecond = 10'000'000;

QString FormatItemTime(int seconds);

// False unless the text gives hours, minutes and seconds.
bool ParseItemTime(const QString& text, int& seconds);
