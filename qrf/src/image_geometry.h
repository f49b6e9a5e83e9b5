// Output sizes of a job and the per-picture transform: rotate, mirror,
// crop, scale, and extend the height for stacking.
#pragma once

#include <cstdint>

#include "platform/bitmap.h"
#include "platform/host_dc.h"

namespace qrf {

// From the decoded size and g_params, sets VideoCapture's six size fields.
void ComputeFrameGeometry(int width, int height);

// Loads one decoded picture into frameImage and leaves the output picture
// there, outputWidth x paddedHeight. Caller holds ImageLock().
void TransformFrame(const std::uint8_t* buffer);

// The Preview export's picture: frameImage rotated, mirrored and scaled to
// width x height, as a bitmap the caller owns (0 on failure).
// Caller holds ImageLock().
platform::HostBitmap PreviewTransform(int width, int height, int rotation, int mirror,
                                      platform::HostDC dc);

}  // namespace qrf
