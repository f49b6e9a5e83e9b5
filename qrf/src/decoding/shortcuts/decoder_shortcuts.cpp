#include "decoding/shortcuts/decoder_shortcuts.h"

#include <algorithm>

namespace qrf::ffmpeg {
namespace {

// Both shortcuts wait until at least this many decoded pixels go into one
// output pixel both ways: the scaling then averages away what they leave
// out. Deblocking every picture, or decoding at a quarter of the size, costs
// the picture bench more than the eye allows, so neither is taken.
constexpr double kShrink = 2;
// The scaler starts from a picture averaged 2 x 2 where, after any
// half-size decoding, it would still shrink it this much or more both ways.
constexpr double kHalvedShrink = 6;

bool Deblocks(AVCodecID codec) { return codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC; }

// The codecs whose decoding at a reduced size FFmpeg keeps up best.
bool DecodesSmaller(AVCodecID codec) {
  switch (codec) {
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_H263:
    case AV_CODEC_ID_MJPEG:
      return true;
    default:
      return false;
  }
}

}  // namespace

DecoderShortcuts ShortcutsFor(AVCodecID codec, const PictureShrink& shrink) {
  DecoderShortcuts shortcuts;
  if (std::min(shrink.across, shrink.down) < kShrink) return shortcuts;
  // Only pictures no other picture refers to: what is left out does not
  // travel on to later pictures.
  if (Deblocks(codec)) shortcuts.skipLoopFilter = AVDISCARD_NONREF;
  // A reduced-size decoder blends the two fields of an interlaced picture,
  // which would then no longer be taken from one field.
  if (DecodesSmaller(codec) && !shrink.interlaced) shortcuts.lowres = 1;
  // Averaging rows blends fields just the same.
  const double left = std::min(shrink.across, shrink.down) / (1 << shortcuts.lowres);
  shortcuts.halved = !shrink.interlaced && left >= kHalvedShrink;
  return shortcuts;
}

}  // namespace qrf::ffmpeg
