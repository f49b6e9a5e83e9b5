// The clips scripts/make-test-media makes, and how to read the number every
// one of their pictures carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qrf::testing {

inline constexpr int kClipWidth = 320;
inline constexpr int kClipHeight = 240;
inline constexpr double kClipSeconds = 3.0;
inline constexpr double kPictureSeconds = 1.0 / 25;

// Full path of a clip in the test-media folder.
std::string MediaPath(const std::string& name);

// "clip.avi" -> "clip_avi": a clip's name as part of a test's name.
std::string ClipTestName(std::string clip);

// The picture number of a decoded test picture: B,G,R rows bottom-up, each
// `stride` bytes apart. -1 when the colour bands below the number are not
// where they belong (wrong channel order or rows upside down).
int PictureNumber(const std::uint8_t* rows, int width, int height, std::size_t stride);

}  // namespace qrf::testing
