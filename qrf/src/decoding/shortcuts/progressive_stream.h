// Whether a video stream says, before any picture is decoded, that every
// picture of it is progressive.
#pragma once

extern "C" {
#include <libavcodec/codec_par.h>
}

namespace qrf::ffmpeg {

// True when the container or the codec's headers say so (an MPEG-4 part 2
// stream by its video object layer header), or the codec has no interlaced
// pictures; false when they say otherwise or nothing.
bool DeclaredProgressive(const AVCodecParameters& stream);

}  // namespace qrf::ffmpeg
