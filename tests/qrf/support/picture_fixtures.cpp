/*
 * Makes decoded pictures with known pixels, feeds them through the library's rendering and
 * transform, and reads the results back from images, JPEG data and record files. Decoded pictures
 * are bottom-up B,G,R rows padded to four bytes, while pixel coordinates given to or returned by
 * the helpers count from the top left. The image helpers bind the image they read and leave it
 * bound, so callers can't rely on an earlier binding.
 */
#include "qrf/support/picture_fixtures.h"

#include <IL/il.h>

#include <algorithm>

#include "capture/sample_capture.h"
#include "decoding/conversion/ffmpeg_sample_conversion.h"
#include "job/library_state.h"
#include "pictures/frame_coding.h"
#include "pictures/image_geometry.h"
#include "pictures/image_library.h"

namespace qrf::testing {

FrameGeometry GeometryFor(int width, int height, int rotation, bool fitWhole, int targetWidth,
                          int targetHeight) {
  // Parameters not set below stay zero.
  TranscodeParams params{};
  params.rotation = rotation;
  params.fitWhole = fitWhole ? 1 : 0;
  params.targetWidth = targetWidth;
  params.targetHeight = targetHeight;
  return ComputeFrameGeometry(width, height, params);
}

std::vector<std::uint8_t> MakeDecodedPicture(int width, int height, const PictureColours& colours) {
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  // The padding keeps the value 0xEE, so code that takes it for pixels gives visibly wrong
  // colours. A row of 5 pixels has 15 bytes of colour and one of padding.
  std::vector<std::uint8_t> bytes(stride * height, 0xEE);
  for (int stored = 0; stored < height; ++stored) {
    for (int x = 0; x < width; ++x) {
      const Bgr c = colours(x, height - 1 - stored);
      std::uint8_t* p = &bytes[stride * stored + static_cast<std::size_t>(x) * 3];
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
  }
  return bytes;
}

// Each pixel names its own position, which shows where a transform moved it. Coordinates wrap at
// 256, so x = 260 looks like x = 4.
Bgr NumberedPixel(int x, int y) {
  return {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x), 0x5A};
}

// Expects three bytes a pixel and rows without padding; the image's own origin decides whether the
// row is flipped.
Bgr ViewerPixel(ILuint image, int x, int y) {
  ilBindImage(image);
  const int width = ilGetInteger(IL_IMAGE_WIDTH);
  const int height = ilGetInteger(IL_IMAGE_HEIGHT);
  const int stored = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT ? height - 1 - y : y;
  const ILubyte* p = ilGetData() + (static_cast<std::size_t>(stored) * width + x) * 3;
  return {p[0], p[1], p[2]};
}

ImageSize SizeOf(ILuint image) {
  ilBindImage(image);
  return {ilGetInteger(IL_IMAGE_WIDTH), ilGetInteger(IL_IMAGE_HEIGHT)};
}

std::span<std::uint8_t> FakeSample::Bytes() {
  ++pointerRequests_;
  if (fails_) return {};
  return {bytes_.data(), length_};
}

// Takes the decoded size from the global capture job, so the geometry must be set there first. Too
// few bytes for that size give null. The sample owns the returned picture, and the next call
// replaces it.
std::uint8_t* FakeSample::Picture(const PictureRequest& request) {
  ++pointerRequests_;
  const FrameGeometry& geometry = VideoCapture.job.geometry;
  if (fails_ || length_ < DecodedStride(geometry.decodedWidth) *
                              static_cast<std::size_t>(geometry.decodedHeight)) {
    return nullptr;
  }
  picture_ = RenderDecodedPicture(bytes_, geometry.decodedWidth, geometry.decodedHeight, request);
  return picture_.empty() ? nullptr : picture_.data();
}

void TransformDecodedFrame(const std::vector<std::uint8_t>& decoded, const FrameGeometry& geometry,
                           const PictureTransform& transform) {
  const PictureRequest request =
      PictureRequestFor(geometry, transform.rotation, HostScaleFilter(transform));
  const std::vector<std::uint8_t> picture =
      RenderDecodedPicture(decoded, geometry.decodedWidth, geometry.decodedHeight, request);
  // A fatal assertion leaves only this function, so the calling test goes on after it.
  ASSERT_FALSE(picture.empty());
  PictureScratch scratch;
  TransformFrame(picture.data(), geometry, transform, scratch);
}

void PictureJobTest::SetUpTestSuite() { InitImageLibrary(); }
void PictureJobTest::TearDownTestSuite() { ShutImageLibrary(); }

void PictureJobTest::SetUp() {
  video_ = std::tmpfile();
  ASSERT_NE(video_, nullptr);
}

// The globals let go of the file before it is closed, so the next test does not start with a stale
// handle.
void PictureJobTest::TearDown() {
  g_runState = Idle;
  VideoCapture.videoFile = nullptr;
  if (video_) std::fclose(video_);
}

// Takes the current position as the length, so the file must stand at its end. It is left there
// again, so that writing can continue.
std::vector<std::uint8_t> FileBytes(std::FILE* file) {
  std::fflush(file);
  const long end = std::ftell(file);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(0L, end)));
  std::rewind(file);
  const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
  bytes.resize(read);
  std::fseek(file, 0, SEEK_END);
  return bytes;
}

// Pixels are listed row by row from the top left. Data that can't be loaded or converted gives
// nullopt, and the image is deleted either way.
std::optional<DecodedJpeg> DecodeJpeg(const std::uint8_t* data, std::size_t length) {
  ILuint image = 0;
  ilGenImages(1, &image);
  ilBindImage(image);
  std::optional<DecodedJpeg> decoded;
  if (ilLoadL(IL_JPG, data, static_cast<ILuint>(length)) &&
      ilConvertImage(IL_BGR, IL_UNSIGNED_BYTE)) {
    decoded.emplace();
    decoded->size = SizeOf(image);
    for (int y = 0; y < decoded->size.height; ++y) {
      for (int x = 0; x < decoded->size.width; ++x)
        decoded->pixels.push_back(ViewerPixel(image, x, y));
    }
  }
  ilDeleteImages(1, &image);
  return decoded;
}

// Records have a fixed size and are counted from 0: with 100 bytes each, record 2 needs a file of
// at least 300. A record cut short gives nullopt.
std::optional<RecordView> ReadRecord(const std::vector<std::uint8_t>& file, int recordSize,
                                     int index) {
  const std::size_t start = static_cast<std::size_t>(recordSize) * index;
  if (start + recordSize > file.size()) return std::nullopt;
  RecordView record;
  record.bytes.assign(file.begin() + start, file.begin() + start + recordSize);
  // The first three bytes are a little-endian number, so a record must have at least three: 0x10,
  // 0x02, 0x00 give 16 + 512 = 528.
  record.lengthField = record.bytes[0] | (record.bytes[1] << 8) | (record.bytes[2] << 16);
  return record;
}

}  // namespace qrf::testing
