// A picture job set up as the conversion loop sets it up before the graph
// runs, for tests and fuzzers that drive the picture pipeline directly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/media_types.h"
#include "platform/host_window.h"

namespace qrf::testing {

// A job as the conversion loop sets it up before the graph runs: the job's
// context for its pictures, the worker's record settings, and the loop's
// part of VideoCapture.
struct PictureJob {
  int decodedWidth = 32;
  int decodedHeight = 32;
  int targetWidth = 32;
  int targetHeight = 32;
  bool fitWhole = true;
  int frameRate = 10;
  int graphicRate = 25600;  // bytes per second
  int compressionAccuracy = 80;
  int rotation = 0;
  int mirror = 0;
  int previewInterval = 5;
  bool graphicOptimizer = false;
  double windowStart = 0.0;
  double windowEnd = 10.0;
  std::int64_t expectedRecords = 100;
};

// Starts VideoCapture on the job (geometry, records), writes to
// video, posts to window and leaves RunState at Running.
void StartPictureJob(const PictureJob& job, std::FILE* video, platform::HostWindow window);

// Delivers a decoded picture (as the video grabber gives it) to the started
// job twice: at 0 s, which starts the schedule, and just before the first
// record's last due time, which fills that record and codes it.
void FillFirstRecord(const std::vector<std::uint8_t>& picture);

// The picture the grabber makes for `request` from a decoded picture of
// width x height (B,G,R, rows bottom-up and padded to 4 bytes), through the
// decoder's own converter; empty when it cannot be made.
std::vector<std::uint8_t> RenderDecodedPicture(const std::vector<std::uint8_t>& decoded, int width,
                                               int height, const PictureRequest& request);

// A decoded width x height picture kept as the decoder keeps one: made
// anew for each request by RenderDecodedPicture.
class KeptDecodedPicture final : public KeptPicture {
 public:
  KeptDecodedPicture(std::vector<std::uint8_t> decoded, int width, int height)
      : decoded_(std::move(decoded)), width_(width), height_(height) {}
  std::uint8_t* Picture(const PictureRequest& request) override;

 private:
  std::vector<std::uint8_t> decoded_;
  int width_;
  int height_;
  std::vector<std::uint8_t> picture_;
};

}  // namespace qrf::testing
