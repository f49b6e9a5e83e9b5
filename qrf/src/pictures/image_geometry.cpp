#include "pictures/image_geometry.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <algorithm>
#include <vector>

#include "container/container.h"
#include "pictures/image_library.h"
#include "pictures/picture_rotation.h"

namespace qrf {
namespace {

constexpr int kPixelBytes = 3;

bool SwapsSides(int rotation) { return rotation == 1 || rotation == 3; }

void RotateAndMirror(int rotation, int mirror) {
  RotateBoundImage(rotation);
  if (mirror == 1) {
    iluMirror();
  } else if (mirror == 2) {
    iluFlipImage();
  }
}

// frameImage is bound and outputWidth x outputHeight. Adds the rows up to
// paddedHeight below the picture (as a viewer sees it), mirroring its bottom
// rows so that the JPEG has no hard edge there. Rows a picture too low to
// lend them cannot fill take the image library's clear colour, as an
// enlarged canvas does.
void ExtendToPaddedHeight(const FrameGeometry& g) {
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
  static std::vector<std::uint8_t> picture;  // the image lock serialises every caller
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

void LoadDecodedPicture(const std::uint8_t* buffer, int width, int height) {
  const std::size_t stride = DecodedStride(width);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * kPixelBytes;
  auto* pixels = const_cast<std::uint8_t*>(buffer);  // ilTexImage copies, never writes
  static std::vector<std::uint8_t> packed;           // the image lock serialises every caller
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
                    const PictureTransform& transform) {
  ilBindImage(g_images.frameImage);
  const bool turned = SwapsSides(transform.rotation);
  LoadDecodedPicture(picture, turned ? g.outputHeight : g.outputWidth,
                     turned ? g.outputWidth : g.outputHeight);
  RotateAndMirror(transform.rotation, transform.mirror);
  ExtendToPaddedHeight(g);
}

platform::HostBitmap PreviewTransform(int width, int height, int rotation, int mirror,
                                      platform::HostDC /*dc: bitmaps here suit every DC*/) {
  if (width <= 0 || height <= 0) return 0;
  ilBindImage(g_images.previewImage);
  ilCopyImage(g_images.frameImage);
  RotateAndMirror(rotation, mirror);
  iluScale(width, height, 1);
  return BoundImageBitmap();
}

platform::HostBitmap BoundImageBitmap() {
  MakeBoundImageBGR();
  const int width = ilGetInteger(IL_IMAGE_WIDTH);
  const int height = ilGetInteger(IL_IMAGE_HEIGHT);
  const bool bottomUp = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT;
  return platform::CreateHostBitmapFromBGR(width, height, ilGetData(), width * kPixelBytes,
                                           bottomUp);
}

}  // namespace qrf
