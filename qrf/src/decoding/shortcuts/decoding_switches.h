// Switches of the decoding read from the environment once per process, for
// tests and benchmarks.
#pragma once

namespace qrf::ffmpeg {

// QRF_DECODE_EVERY_PICTURE=1: every picture is decoded, and in full, as
// if no job ever said what it takes of them.
bool EveryPictureInFull();
// QRF_DECODE_COUNTS=1: each conversion's run writes to stderr how many
// pictures it decoded and skipped, and the shortcuts it decoded with.
bool DecodeCountsWanted();

}  // namespace qrf::ffmpeg
