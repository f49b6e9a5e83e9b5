// The source picture a player shows at a given time, as the whole frame
// scaled to a coded picture's size: the reference a coded picture is
// measured against.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "reader/qrf_reader.h"

namespace quality {

// Which source picture stands for a time: the one a player shows then (the
// last that starts at or before it; of an interlaced one, the field shown
// then), or the one the picture schedule takes (the first that starts at or
// after it; of an interlaced one, its first field).
enum class Pick { Shown, Taken };

class ReferencePictures {
 public:
  // Opens the source's video; nothing with *error set when it cannot.
  static std::unique_ptr<ReferencePictures> Open(const std::string& path, Pick pick,
                                                 std::string* error);
  ~ReferencePictures();
  ReferencePictures(const ReferencePictures&) = delete;
  ReferencePictures& operator=(const ReferencePictures&) = delete;

  // Seconds on the source's timeline of its first picture.
  std::optional<double> FirstTime();

  // The picture picked for `seconds`, turned as the source's display matrix
  // says and scaled with Lanczos to width x height. Times must not go back.
  // False with *error set at a decoding failure.
  bool At(double seconds, int width, int height, qrf::RgbImage* picture, std::string* error);

 private:
  struct Decoder;
  explicit ReferencePictures(std::unique_ptr<Decoder> decoder);

  std::unique_ptr<Decoder> decoder_;
};

}  // namespace quality
