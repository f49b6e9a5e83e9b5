#include "pictures/image_geometry.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "container/container.h"
#include "pictures/image_library.h"
#include "pictures/picture_rotation.h"

namespace qrf {
namespace {

constexpr int kPixelBytes = 3;

bool SwapsSides(int rotation) { return rotation == 1 || rotation == 3; }

struct PictureSize {
  int width = 0;
  int height = 0;
};

// The largest size of the picture's shape inside the box, at least one
// pixel each way.
PictureSize FitInside(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight) {
  const double scale = std::min(static_cast<double>(boxWidth) / pictureWidth,
                                static_cast<double>(boxHeight) / pictureHeight);
  return {std::clamp(static_cast<int>(std::lround(pictureWidth * scale)), 1, boxWidth),
          std::clamp(static_cast<int>(std::lround(pictureHeight * scale)), 1, boxHeight)};
}

// frameImage is bound and outputWidth x outputHeight. Adds the rows up to
// paddedHeight below the picture (as a viewer sees it), mirroring its bottom
// rows so that the JPEG has no hard edge there. Rows a picture too low to
// lend them cannot fill take the image library's clear colour, as an
// enlarged canvas does.
void ExtendToPaddedHeight(const FrameGeometry& g, PictureScratch& picture) {
  const int extra = g.paddedHeight - g.outputHeight;
  // A scale the image library could not finish leaves a picture of another
  // size, which PlaceFrame then passes over.
  if (extra <= 0 || ilGetInteger(IL_IMAGE_WIDTH) != g.outputWidth ||
      ilGetInteger(IL_IMAGE_HEIGHT) != g.outputHeight) {
    return;
  }
  const int mirrored = std::min(extra, g.outputHeight);
  const std::size_t rowBytes = static_cast<std::size_t>(g.outputWidth) * kPixelBytes;

  // Stored rows run bottom-up: the picture keeps the top rows, and stored
  // row extra - 1 - j below it repeats the picture's stored row j.
  const ILubyte* data = ilGetData();
  picture.assign(data, data + rowBytes * static_cast<std::size_t>(g.outputHeight));
  if (!ilTexImage(g.outputWidth, g.paddedHeight, 1, kPixelBytes, IL_BGR, IL_UNSIGNED_BYTE,
                  nullptr)) {
    return;
  }
  if (mirrored < extra) ilClearImage();
  ILubyte* padded = ilGetData();
  std::copy(picture.begin(), picture.end(), padded + rowBytes * extra);
  for (int j = 0; j < mirrored; ++j) {
    std::copy_n(picture.data() + rowBytes * j, rowBytes, padded + rowBytes * (extra - 1 - j));
  }
}

}  // namespace

std::size_t DecodedStride(int width) {
  return (static_cast<std::size_t>(width) * kPixelBytes + 3) & ~std::size_t{3};
}

void LoadDecodedPicture(const std::uint8_t* buffer, int width, int height, PictureScratch& packed) {
  const std::size_t stride = DecodedStride(width);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * kPixelBytes;
  auto* pixels = const_cast<std::uint8_t*>(buffer);  // ilTexImage copies, never writes
  if (stride != rowBytes) {
    packed.resize(rowBytes * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
      std::copy_n(buffer + stride * row, rowBytes, packed.data() + rowBytes * row);
    }
    pixels = packed.data();
  }
  ilTexImage(width, height, 1, kPixelBytes, IL_BGR, IL_UNSIGNED_BYTE, pixels);
}

FrameGeometry ComputeFrameGeometry(int width, int height, const TranscodeParams& params) {
  FrameGeometry g;
  g.decodedWidth = width;
  g.decodedHeight = height;
  if (SwapsSides(params.rotation)) std::swap(width, height);
  g.sourceWidth = width;
  g.sourceHeight = height;
  // No upscaling. A target below one pixel (or a picture squeezed below one
  // by its aspect) keeps one, so no size later divides by zero.
  g.outputWidth = std::min(width, std::max(1, params.targetWidth));
  g.outputHeight = std::min(height, std::max(1, params.targetHeight));
  const double rx = static_cast<double>(width) / g.outputWidth;
  const double ry = static_cast<double>(height) / g.outputHeight;

  if (params.fitWhole) {
    g.cropWidth = width;
    g.cropHeight = height;
    double s = ry > rx ? ry : rx;
    if (height / s < g.outputHeight) {
      g.outputHeight = std::max(1, static_cast<int>(height / s));
      s = std::max(s, static_cast<double>(height) / g.outputHeight);
    }
    if (width / s < g.outputWidth) g.outputWidth = std::max(1, static_cast<int>(width / s));
  } else {
    const double s = ry < rx ? ry : rx;
    g.cropWidth = static_cast<int>(g.outputWidth * s);
    g.cropHeight = static_cast<int>(g.outputHeight * s);
  }
  g.paddedHeight = PaddedHeight(g.outputHeight);
  return g;
}

PictureTransform PictureTransformFor(const TranscodeParams& params) {
  return {params.rotation, params.mirror, params.frameHook};
}

ScaleFilter HostScaleFilter(const PictureTransform& transform) {
  ilBindImage(g_images.frameImage);
  if (transform.frameHook) transform.frameHook(g_images.frameImage);
  switch (iluGetInteger(ILU_FILTER)) {
    case ILU_NEAREST:
      return ScaleFilter::Nearest;
    case ILU_SCALE_BOX:
      return ScaleFilter::Box;
    case ILU_SCALE_BSPLINE:
      return ScaleFilter::BSpline;
    case ILU_SCALE_BELL:
      return ScaleFilter::Bell;
    case ILU_SCALE_LANCZOS3:
      return ScaleFilter::Lanczos3;
    case ILU_SCALE_MITCHELL:
      return ScaleFilter::Mitchell;
    default:  // linear, bilinear and the triangle are one filter
      return ScaleFilter::Linear;
  }
}

PictureRequest PictureRequestFor(const FrameGeometry& g, int rotation, ScaleFilter filter,
                                 bool laterField) {
  // The region is centred, so turning it back swaps its sides and nothing
  // else; a mirror leaves it where it is.
  if (SwapsSides(rotation)) {
    return {g.cropHeight, g.cropWidth, g.outputHeight, g.outputWidth, filter, laterField};
  }
  return {g.cropWidth, g.cropHeight, g.outputWidth, g.outputHeight, filter, laterField};
}

std::size_t RequestedPictureBytes(const PictureRequest& request) {
  if (request.width <= 0 || request.height <= 0) return 0;
  return DecodedStride(request.width) * static_cast<std::size_t>(request.height);
}

void TransformFrame(const std::uint8_t* picture, const FrameGeometry& g,
                    const PictureTransform& transform, PictureScratch& scratch) {
  ilBindImage(g_images.frameImage);
  const bool turned = SwapsSides(transform.rotation);
  LoadDecodedPicture(picture, turned ? g.outputHeight : g.outputWidth,
                     turned ? g.outputWidth : g.outputHeight, scratch);
  TurnBoundImage(UserTurn(transform.rotation, transform.mirror), scratch);
  ExtendToPaddedHeight(g, scratch);
}

FrameGeometry PreviewGeometry(int decodedWidth, int decodedHeight, int boxWidth, int boxHeight,
                              int rotation, bool fillBox) {
  if (decodedWidth <= 0 || decodedHeight <= 0 || boxWidth <= 0 || boxHeight <= 0) return {};
  TranscodeParams params{};
  params.rotation = rotation;
  params.fitWhole = fillBox ? 0 : 1;
  // A target the size of the source keeps the whole picture unscaled; one
  // of the box's shape as large as the turned picture holds cuts the region
  // a job of that shape keeps, whatever the box's own size.
  const bool turned = SwapsSides(rotation);
  const PictureSize region = FitInside(boxWidth, boxHeight, turned ? decodedHeight : decodedWidth,
                                       turned ? decodedWidth : decodedHeight);
  params.targetWidth = fillBox ? region.width : std::max(decodedWidth, decodedHeight);
  params.targetHeight = fillBox ? region.height : params.targetWidth;
  FrameGeometry g = ComputeFrameGeometry(decodedWidth, decodedHeight, params);
  // The box may be larger than the job's picture: the preview enlarges it.
  const PictureSize shown = FitInside(g.outputWidth, g.outputHeight, boxWidth, boxHeight);
  g.outputWidth = shown.width;
  g.outputHeight = shown.height;
  g.paddedHeight = shown.height;
  return g;
}

platform::HostBitmap PreviewTransform(int width, int height, KeptPicture* picture,
                                      const FrameGeometry& g, const PictureTransform& transform,
                                      PictureScratch& scratch) {
  if (width <= 0 || height <= 0) return 0;
  const std::size_t toStride = static_cast<std::size_t>(width) * kPixelBytes;
  std::vector<std::uint8_t> box(toStride * static_cast<std::size_t>(height), 0);  // black bars
  // Made as a job's picture is, with a fixed filter since no job's hook
  // applies.
  const PictureRequest request = PictureRequestFor(g, transform.rotation, ScaleFilter::Linear);
  const std::uint8_t* pixels =
      picture && RequestedPictureBytes(request) > 0 ? picture->Picture(request) : nullptr;
  if (pixels) {
    TransformFrame(pixels, g, transform, scratch);
    const int pictureWidth = ilGetInteger(IL_IMAGE_WIDTH);
    const int pictureHeight = ilGetInteger(IL_IMAGE_HEIGHT);
    // An image the library could not make shows cut rather than overrun.
    const int shownWidth = std::clamp(pictureWidth, 0, width);
    const int shownHeight = std::clamp(pictureHeight, 0, height);
    const std::size_t fromStride = static_cast<std::size_t>(pictureWidth) * kPixelBytes;
    const ILubyte* data = ilGetData();
    if (data && shownWidth > 0) {
      const bool bottomUp = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT;
      const std::size_t left = static_cast<std::size_t>((width - shownWidth) / 2) * kPixelBytes;
      const int top = (height - shownHeight) / 2;
      for (int y = 0; y < shownHeight; ++y) {
        const int stored = bottomUp ? pictureHeight - 1 - y : y;
        std::copy_n(data + fromStride * static_cast<std::size_t>(stored),
                    static_cast<std::size_t>(shownWidth) * kPixelBytes,
                    box.data() + toStride * static_cast<std::size_t>(top + y) + left);
      }
    }
  }
  return platform::CreateHostBitmapFromBGR(width, height, box.data(), static_cast<int>(toStride),
                                           false);
}

platform::HostBitmap BoundImageBitmap(int height) {
  MakeBoundImageBGR();
  const int width = ilGetInteger(IL_IMAGE_WIDTH);
  const int stored = ilGetInteger(IL_IMAGE_HEIGHT);
  height = std::min(height, stored);
  const bool bottomUp = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT;
  const ILubyte* rows = ilGetData();
  // Stored bottom-up, the top rows are the last ones.
  if (rows && bottomUp && height > 0) {
    rows +=
        static_cast<std::size_t>(width) * kPixelBytes * static_cast<std::size_t>(stored - height);
  }
  return platform::CreateHostBitmapFromBGR(width, height, rows, width * kPixelBytes, bottomUp);
}

}  // namespace qrf
