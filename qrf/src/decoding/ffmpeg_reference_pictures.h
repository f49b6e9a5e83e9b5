// Tells from a packet's bytes, before it reaches the decoder, whether its
// picture is one that no other picture refers to, so that skipping it leaves
// every later picture as it would have been.
#pragma once

#include <cstdint>
#include <span>

#include "decoding/ffmpeg_handles.h"

namespace qrf::ffmpeg {

class ReferencePictures {
 public:
  // `extradata` tells how H.264 packets delimit their units.
  ReferencePictures(AVCodecID codec, std::span<const std::uint8_t> extradata);

  // False for codecs whose packets it does not read.
  bool Readable() const { return kind_ != Kind::Unread; }
  // True only when every picture the packet holds is certainly one that
  // no other picture refers to, and is one the decoder's AVDISCARD_NONREF
  // leaves out: an MPEG-1/2 B picture, an MPEG-4 part 2 B-VOP, an H.264
  // picture whose every slice has nal_ref_idc 0. False whenever in doubt.
  bool NonReference(std::span<const std::uint8_t> packet) const;

 private:
  enum class Kind { Unread, Mpeg12, Mpeg4, H264 };

  Kind kind_ = Kind::Unread;
  // Bytes of each H.264 unit's length prefix; 0 for start codes.
  int lengthSize_ = 0;
};

}  // namespace qrf::ffmpeg
