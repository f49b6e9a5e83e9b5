// Output sizes of a job and the per-picture transform: rotate, mirror,
// crop, scale, and extend the height for stacking.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/host_dc.h"
#include "qrf/qrf.h"

namespace qrf {

// The picture sizes of one job, fixed once the decoded size is known.
struct FrameGeometry {
  std::int32_t decodedWidth = 0;  // the picture as the grabber delivers it
  std::int32_t decodedHeight = 0;
  std::int32_t sourceWidth = 0;  // the decoded picture after rotation
  std::int32_t sourceHeight = 0;
  std::int32_t cropWidth = 0;  // the centred region that is scaled
  std::int32_t cropHeight = 0;
  std::int32_t outputWidth = 0;
  std::int32_t outputHeight = 0;
  std::int32_t paddedHeight = 0;  // outputHeight rounded up to a multiple of 16
};

// The job's sizes for a decoded width x height, from the block's rotation,
// target size and fit mode.
FrameGeometry ComputeFrameGeometry(int width, int height, const TranscodeParams& params);

// How each picture of a job is turned before it is cropped and scaled.
struct PictureTransform {
  int rotation = 0;  // quarter turns
  int mirror = 0;    // 1 left to right, 2 top to bottom
  QrfFrameHook frameHook = nullptr;
};

// The block's rotation, mirror and hook.
PictureTransform PictureTransformFor(const TranscodeParams& params);

// Bytes of one stored row of a decoded picture: B,G,R padded to 4 bytes.
std::size_t DecodedStride(int width);

// Loads a decoded picture (bottom-up rows, DecodedStride apart) into the
// bound image as it is stored: the image library's lower-left origin.
// Caller holds ImageLock().
void LoadDecodedPicture(const std::uint8_t* buffer, int width, int height);

// Bytes of one decoded picture of the job (bottom-up B,G,R rows padded to
// 4 bytes); 0 when the geometry holds no picture.
std::size_t DecodedPictureBytes(const FrameGeometry& geometry);

// Loads one decoded picture (DecodedPictureBytes() long) into frameImage and
// leaves the output picture there, 8-bit B,G,R, outputWidth x paddedHeight.
// Caller holds ImageLock().
void TransformFrame(const std::uint8_t* buffer, const FrameGeometry& geometry,
                    const PictureTransform& transform);

// The Preview export's picture: frameImage rotated, mirrored and scaled to
// width x height, as a bitmap the caller owns (0 on failure).
// Caller holds ImageLock().
platform::HostBitmap PreviewTransform(int width, int height, int rotation, int mirror,
                                      platform::HostDC dc);

// The bound image as a bitmap, rows top-down as a viewer sees it (0 on
// failure). Caller holds ImageLock().
platform::HostBitmap BoundImageBitmap();

}  // namespace qrf
