// The scaling filter the library applies to every converted picture, through
// the hook a host puts into the parameter block. Both hosts share the
// library's DevIL instance, so the hook sets the filter there directly.
#pragma once

#include <cstdint>

namespace options {

// frameHook of the parameter block: binds the picture and sets the filter,
// Lanczos at every rate: the library scales in one pass with a low-pass
// that widens as it shrinks, and there it keeps the most detail for the
// bytes of every rate we measured. Runs on the library's streaming thread,
// with the image lock held.
void SetScaleFilter(std::uint32_t imageName);

}  // namespace options
