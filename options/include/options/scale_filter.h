// The scaling filter the library applies to every converted picture, through
// the hook a host puts into the parameter block. Both hosts share the
// library's DevIL instance, so the hook sets the filter there directly.
#pragma once

#include <cstdint>

namespace options {

// frameHook of the parameter block: binds the picture and sets the filter.
// Runs on the library's streaming thread, with the image lock held.
void SetScaleFilter(std::uint32_t imageName);

// Above the threshold (KB per second) the smoother, slower filter pays off:
// ILU_SCALE_BSPLINE, else ILU_LINEAR. Every later SetScaleFilter applies it.
void ChooseScaleFilter(int graphicRate, int compressionThreshold);

// The DevIL filter SetScaleFilter applies now.
std::int32_t ScaleFilter();

}  // namespace options
