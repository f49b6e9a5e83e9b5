// Arbitrary codec headers and packets through the reading that decides,
// before the decoder, whether a picture is one no other refers to: every
// length, count and prefix comes from the file, so none may send a read
// past the bytes given. Each piece sits in a buffer of its exact size, so
// AddressSanitizer sees a read one byte too far (real packets have zeroed
// padding behind them that would hide it).
//
// Input: the codec (first byte, modulo the five read), the header's length
// (second byte) and the header, then packets, each after a two-byte
// big-endian length; the last one takes what is left.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "decoding/reference_pictures/ffmpeg_reference_pictures.h"

namespace {

constexpr AVCodecID kCodecs[] = {AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG4,
                                 AV_CODEC_ID_H264, AV_CODEC_ID_HEVC};

std::vector<std::uint8_t> Piece(const std::uint8_t* data, std::size_t size) {
  return {data, data + size};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const AVCodecID codec = kCodecs[data[0] % std::size(kCodecs)];
  const std::size_t headerSize = std::min<std::size_t>(data[1], size - 2);
  const std::vector<std::uint8_t> header = Piece(data + 2, headerSize);
  qrf::ffmpeg::ReferencePictures references(codec, header);

  std::size_t at = 2 + headerSize;
  while (at < size) {
    std::size_t length = size - at;
    if (length >= 2) {
      length = std::min<std::size_t>(std::size_t{data[at]} << 8 | data[at + 1], length - 2);
      at += 2;
    }
    const std::vector<std::uint8_t> packet = Piece(data + at, length);
    at += length;
    // A stream it does not read never has a picture left out.
    if (references.NonReference(packet) && !references.Readable()) std::abort();
  }
  return 0;
}
