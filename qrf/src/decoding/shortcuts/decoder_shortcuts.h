// Work a decoder may leave out when a job shrinks every picture to half its
// size or less: the deblocking of H.264 and HEVC pictures no other picture
// refers to, and the full-size reconstruction of the codecs FFmpeg decodes
// at half their size (lowres). Where a picture still shrinks a good deal
// more, the scaler too can start from a picture averaged to half its size.
// Each is taken only as far as the picture bench shows it costs the output
// nothing the eye can tell.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace qrf::ffmpeg {

struct DecoderShortcuts {
  // Pictures come out 2^lowres times smaller in both directions.
  int lowres = 0;
  AVDiscard skipLoopFilter = AVDISCARD_DEFAULT;
  // Pictures are averaged 2 x 2 before the scaler shrinks them further.
  bool halved = false;
  bool operator==(const DecoderShortcuts&) const = default;
};

// How much a job's pictures shrink: stored pixels of the decoded picture
// per output pixel, across and down. `interlaced`: the stream may have
// interlaced pictures; a decoder at a reduced size blends their fields.
struct PictureShrink {
  double across = 1;
  double down = 1;
  bool interlaced = false;
};

DecoderShortcuts ShortcutsFor(AVCodecID codec, const PictureShrink& shrink);

}  // namespace qrf::ffmpeg
