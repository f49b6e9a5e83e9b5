// The Status column's texts for failures.
#pragma once

#include <QString>

#include <cstdint>

// A source that could not be opened.
QString OpenErrorText(std::int32_t result);

// A job that reported WM_TRANSCODE_FAILED.
QString FailureText(std::uintptr_t kind, std::intptr_t code);

inline constexpr const char* kStatusConverting = "Converting";
inline constexpr const char* kStatusFinish = "Finish";
inline constexpr const char* kStatusCancel = "Cancel";
inline constexpr const char* kStatusNoRates = "Please select a frame rate and a graphic data rate.";
