// The file list's columns.
#pragma once

// Numbers the columns from 0; kColumnCount must stay one past the last.
inline constexpr int kColumnFile = 0;
inline constexpr int kColumnStart = 1;
inline constexpr int kColumnEnd = 2;
inline constexpr int kColumnSize = 3;
inline constexpr int kColumnStatus = 4;
inline constexpr int kColumnCount = 5;
