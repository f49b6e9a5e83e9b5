// The outcome of a file in the words the program's file list uses.
#pragma once

#include <cstdint>
#include <string>

namespace qrfconv {

inline constexpr const char* kFinishedText = "Finish";
inline constexpr const char* kCancelledText = "Cancel";

// Why NewTranscoder could not open a source.
std::string OpenErrorText(std::int32_t result);

// What a WM_TRANSCODE_FAILED message said.
std::string FailureText(std::uintptr_t kind, std::intptr_t code);

}  // namespace qrfconv
