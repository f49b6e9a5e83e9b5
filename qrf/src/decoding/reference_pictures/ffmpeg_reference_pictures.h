// Tells from a packet's bytes, before it reaches the decoder, whether its
// picture is one that no other picture refers to, so that skipping it leaves
// every later picture as it would have been.
#pragma once

#include <cstdint>
#include <optional>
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
  // picture whose every slice has nal_ref_idc 0, an HEVC picture whose every
  // slice is a sub-layer non-reference one of the highest sub-layer. False
  // whenever in doubt. Parameter sets met in the packets count for every
  // later packet.
  bool NonReference(std::span<const std::uint8_t> packet);

 private:
  enum class Kind { Unread, Mpeg12, Mpeg4, H264, Hevc };

  // An H.264 sequence parameter set unit, header byte first: one that does
  // not state the reorder depth ends the reading of this stream's packets.
  void ReadParameterSet(std::span<const std::uint8_t> sps);
  // Any HEVC unit, header first: a sequence parameter set gives the
  // highest sub-layer.
  void ReadHevcUnit(std::span<const std::uint8_t> unit);

  Kind kind_ = Kind::Unread;
  // Bytes of each H.264 or HEVC unit's length prefix; 0 for start codes.
  int lengthSize_ = 0;
  // Whether every H.264 sequence parameter set met so far states how far
  // pictures are reordered. Without that the decoder guesses the depth
  // from the pictures it sees, so leaving one out could change when it
  // gives out the others, or drop one.
  bool reorderStated_ = false;
  // The TemporalId of the highest HEVC sub-layer, once a sequence
  // parameter set has told it.
  std::optional<int> highestSubLayer_;
};

}  // namespace qrf::ffmpeg
