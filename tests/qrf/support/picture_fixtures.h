// Pictures, samples and a job set-up for the picture pipeline's tests.
#pragma once

#include <IL/il.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "decoding/decoding_graph.h"
#include "pictures/image_geometry.h"
#include "platform/host_message_queue.h"
#include "platform/host_window.h"
#include "qrf/support/picture_job.h"

namespace qrf::testing {

struct Bgr {
  std::uint8_t b = 0;
  std::uint8_t g = 0;
  std::uint8_t r = 0;
  friend bool operator==(const Bgr&, const Bgr&) = default;
};

// Colour of the pixel at column x, row y counted from the top as a viewer
// sees the picture.
using PictureColours = std::function<Bgr(int x, int y)>;

// A picture as the video grabber delivers it: B,G,R, rows bottom-up, each
// row padded to 4 bytes.
std::vector<std::uint8_t> MakeDecodedPicture(int width, int height, const PictureColours& colours);

// What the recorder does with a decoded picture of the geometry's decoded
// size: asks the host for its filter, makes the job's picture, transforms it
// into frameImage. Caller holds ImageLock() where it matters.
void TransformDecodedFrame(const std::vector<std::uint8_t>& decoded, const FrameGeometry& geometry,
                           const PictureTransform& transform);

// ComputeFrameGeometry for a decoded size and the options that bear on it.
FrameGeometry GeometryFor(int width, int height, int rotation, bool fitWhole, int targetWidth,
                          int targetHeight);

// Blue carries the row from the top, green the column: every pixel tells
// where it came from.
Bgr NumberedPixel(int x, int y);

// The pixel of an image at column x, row y from the top as a viewer sees it.
// Binds the image.
Bgr ViewerPixel(ILuint image, int x, int y);

struct ImageSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const ImageSize&, const ImageSize&) = default;
};
ImageSize SizeOf(ILuint image);  // binds the image

// A grabber sample over a decoded picture of the size VideoCapture's job
// expects; counts how often its pixels are asked for.
class FakeSample final : public MediaSample {
 public:
  explicit FakeSample(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::span<std::uint8_t> Bytes() override;
  std::uint8_t* Picture(const PictureRequest& request) override;

  void MakeUnreadable() { fails_ = true; }
  void ClaimLength(std::size_t length) { length_ = length; }
  int pointerRequests() const { return pointerRequests_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t length_ = bytes_.size();
  std::vector<std::uint8_t> picture_;
  bool fails_ = false;
  int pointerRequests_ = 0;
};

// The image library is up for the whole suite; each test has its own
// ".video" stand-in (gone when closed) and host window, and ends Idle.
class PictureJobTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  void Start() { StartPictureJob(job_, video_, host_.window()); }

  PictureJob job_;
  std::FILE* video_ = nullptr;
  platform::HostMessageQueue host_;
};

// Everything written to the file so far.
std::vector<std::uint8_t> FileBytes(std::FILE* file);

// A JPEG decoded by the image library into a picture of its own.
struct DecodedJpeg {
  ImageSize size;
  std::vector<Bgr> pixels;  // rows top-down as a viewer sees them
  Bgr at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * size.width + x]; }
};
std::optional<DecodedJpeg> DecodeJpeg(const std::uint8_t* data, std::size_t length);

// The JPEG of the record at index, with its length field; nothing when the
// file holds no such record.
struct RecordView {
  std::uint32_t lengthField = 0;
  std::vector<std::uint8_t> bytes;  // the whole record
};
std::optional<RecordView> ReadRecord(const std::vector<std::uint8_t>& file, int recordSize,
                                     int index);

}  // namespace qrf::testing
