// Output sizes of a job and the per-picture transform: rotate, mirror,
// crop, scale, and extend the height for stacking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/media_types.h"
#include "platform/bitmap.h"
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

// Pixels a picture's transform keeps on the way, reused from picture to
// picture by whoever transforms them.
using PictureScratch = std::vector<std::uint8_t>;

// Loads a decoded picture (bottom-up rows, DecodedStride apart) into the
// bound image as it is stored: the image library's lower-left origin.
// Caller holds ImageLock().
void LoadDecodedPicture(const std::uint8_t* buffer, int width, int height, PictureScratch& scratch);

// Calls the host's frame hook, if any, with frameImage, and gives the
// scaling filter the image library then holds: the host's choice for the
// picture about to be made. Caller holds ImageLock().
ScaleFilter HostScaleFilter(const PictureTransform& transform);

// What the job asks of the grabber for each picture: the crop region and the
// output size, turned back to the decoded picture's orientation, so the
// decoder's picture is cropped and scaled in one pass and only the small
// picture is turned.
PictureRequest PictureRequestFor(const FrameGeometry& geometry, int rotation, ScaleFilter filter,
                                 bool laterField = false);

// Bytes of one picture made by a request (bottom-up B,G,R rows padded to 4
// bytes); 0 when it holds no picture.
std::size_t RequestedPictureBytes(const PictureRequest& request);

// Loads one picture made by PictureRequestFor(geometry, ...) into frameImage,
// turns and mirrors it, and leaves the output picture there, 8-bit B,G,R,
// outputWidth x paddedHeight. Caller holds ImageLock().
void TransformFrame(const std::uint8_t* picture, const FrameGeometry& geometry,
                    const PictureTransform& transform, PictureScratch& scratch);

// The picture the Preview export shows in a width x height box for a
// decoded width x height, turned by `rotation`: the whole picture as large
// as fits in the box with its shape as shown, or with `fillBox` the region
// of the box's shape a "Full screen" job would keep, filling it. No padding
// rows.
FrameGeometry PreviewGeometry(int decodedWidth, int decodedHeight, int boxWidth, int boxHeight,
                              int rotation, bool fillBox);

// The Preview export's bitmap: `picture` made for the preview geometry `g`
// by the one request path, turned and mirrored, centred in width x height
// with black bars; all black without a picture that can be made so (0 on
// failure). Uses frameImage. Caller holds ImageLock().
platform::HostBitmap PreviewTransform(int width, int height, KeptPicture* picture,
                                      const FrameGeometry& g, const PictureTransform& transform,
                                      PictureScratch& scratch);

// The top `height` rows of the bound image, as a viewer sees them, as a
// bitmap (0 on failure). Caller holds ImageLock().
platform::HostBitmap BoundImageBitmap(int height);

}  // namespace qrf
