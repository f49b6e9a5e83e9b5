#include "pictures/image_geometry.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <algorithm>
#include <vector>

#include "job/library_state.h"
#include "pictures/picture_rotation.h"
#include "capture/sample_capture.h"

namespace qrf {
namespace {

constexpr int kPixelBytes = 3;

bool SwapsSides(int rotation) { return rotation == 1 || rotation == 3; }

struct Size {
  int width;
  int height;
};

// The decoded picture's size: the rotated source size turned back.
Size DecodedSize() {
  const VideoCaptureObject& v = VideoCapture;
  if (SwapsSides(g_params.rotation)) return {v.sourceHeight, v.sourceWidth};
  return {v.sourceWidth, v.sourceHeight};
}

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
void ExtendToPaddedHeight() {
  const VideoCaptureObject& v = VideoCapture;
  const int extra = v.paddedHeight - v.outputHeight;
  // A scale the image library could not finish leaves a picture of another
  // size, which PlaceFrame then passes over.
  if (extra <= 0 || ilGetInteger(IL_IMAGE_WIDTH) != v.outputWidth ||
      ilGetInteger(IL_IMAGE_HEIGHT) != v.outputHeight) {
    return;
  }
  const int mirrored = std::min(extra, v.outputHeight);
  const std::size_t rowBytes = static_cast<std::size_t>(v.outputWidth) * kPixelBytes;

  // Stored rows run bottom-up: the picture keeps the top rows, and stored
  // row extra - 1 - j below it repeats the picture's stored row j.
  static std::vector<std::uint8_t> picture;  // the image lock serialises every caller
  const ILubyte* data = ilGetData();
  picture.assign(data, data + rowBytes * static_cast<std::size_t>(v.outputHeight));
  if (!ilTexImage(v.outputWidth, v.paddedHeight, 1, kPixelBytes, IL_BGR, IL_UNSIGNED_BYTE,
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
  static std::vector<std::uint8_t> packed;  // the image lock serialises every caller
  if (stride != rowBytes) {
    packed.resize(rowBytes * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
      std::copy_n(buffer + stride * row, rowBytes, packed.data() + rowBytes * row);
    }
    pixels = packed.data();
  }
  ilTexImage(width, height, 1, kPixelBytes, IL_BGR, IL_UNSIGNED_BYTE, pixels);
}

void ComputeFrameGeometry(int width, int height) {
  VideoCaptureObject& v = VideoCapture;
  if (SwapsSides(g_params.rotation)) std::swap(width, height);
  v.sourceWidth = width;
  v.sourceHeight = height;
  // No upscaling. A target below one pixel (or a picture squeezed below one
  // by its aspect) keeps one, so no size later divides by zero.
  v.outputWidth = std::min(width, std::max(1, g_params.targetWidth));
  v.outputHeight = std::min(height, std::max(1, g_params.targetHeight));
  const double rx = static_cast<double>(width) / v.outputWidth;
  const double ry = static_cast<double>(height) / v.outputHeight;

  if (g_params.fitWhole) {
    v.cropWidth = width;
    v.cropHeight = height;
    double s = ry > rx ? ry : rx;
    if (height / s < v.outputHeight) {
      v.outputHeight = std::max(1, static_cast<int>(height / s));
      s = std::max(s, static_cast<double>(height) / v.outputHeight);
    }
    if (width / s < v.outputWidth) v.outputWidth = std::max(1, static_cast<int>(width / s));
  } else {
    const double s = ry < rx ? ry : rx;
    v.cropWidth = static_cast<int>(v.outputWidth * s);
    v.cropHeight = static_cast<int>(v.outputHeight * s);
  }
}

std::size_t DecodedPictureBytes() {
  const Size size = DecodedSize();
  if (size.width <= 0 || size.height <= 0) return 0;
  return DecodedStride(size.width) * static_cast<std::size_t>(size.height);
}

void TransformFrame(const std::uint8_t* buffer) {
  const VideoCaptureObject& v = VideoCapture;
  const Size decoded = DecodedSize();
  ilBindImage(g_images.frameImage);
  LoadDecodedPicture(buffer, decoded.width, decoded.height);
  RotateAndMirror(g_params.rotation, g_params.mirror);
  if (g_params.frameHook) {
    g_params.frameHook(g_images.frameImage);
    ilBindImage(g_images.frameImage);
  }
  if (v.sourceWidth != v.cropWidth || v.sourceHeight != v.cropHeight) {
    iluCrop((v.sourceWidth - v.cropWidth) / 2, (v.sourceHeight - v.cropHeight) / 2, 0,
            v.cropWidth, v.cropHeight, 1);
  }
  iluScale(v.outputWidth, v.outputHeight, 1);
  // The hook may have changed the format; the strip is B,G,R.
  MakeBoundImageBGR();
  ExtendToPaddedHeight();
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
