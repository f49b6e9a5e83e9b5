#include "decoding/shortcuts/progressive_stream.h"

#include <cstdint>
#include <optional>
#include <span>

#include "decoding/reference_pictures/payload_bits.h"

namespace qrf::ffmpeg {
namespace {

// Start codes 00 00 01 20 to 2F begin a video object layer header.
constexpr std::uint8_t kFirstLayer = 0x20;
constexpr std::uint8_t kLastLayer = 0x2F;
constexpr std::uint32_t kExtendedPixelAspect = 15;
constexpr std::uint32_t kRectangular = 0;
constexpr std::uint32_t kBinaryOnly = 2;
constexpr std::uint32_t kGreyscale = 3;
constexpr std::uint32_t kFineGranularityScalable = 0x12;

// The interlaced flag of a video object layer header, the bytes after its
// start code; none when the header ends first or is of a kind read
// otherwise.
std::optional<bool> LayerInterlaced(std::span<const std::uint8_t> layer) {
  PayloadBits bits(layer, false);
  bits.Bits(1);  // random_accessible_vol
  if (bits.Bits(8) == kFineGranularityScalable) return std::nullopt;
  std::uint32_t version = 1;
  if (bits.Bits(1)) {  // is_object_layer_identifier
    version = bits.Bits(4);
    bits.Bits(3);
  }
  if (bits.Bits(4) == kExtendedPixelAspect) bits.Bits(16);
  if (bits.Bits(1)) {                 // vol_control_parameters
    bits.Bits(3);                     // chroma_format, low_delay
    if (bits.Bits(1)) bits.Bits(79);  // vbv_parameters with their markers
  }
  const std::uint32_t shape = bits.Bits(2);
  if (shape == kGreyscale && version != 1) bits.Bits(4);
  bits.Bits(1);
  const std::uint32_t resolution = bits.Bits(16);  // vop_time_increment_resolution
  if (resolution == 0) return std::nullopt;
  bits.Bits(1);
  if (bits.Bits(1)) {  // fixed_vop_rate: an increment as wide as the resolution needs
    int width = 1;
    while ((std::uint32_t{1} << width) < resolution) ++width;
    bits.Bits(width);
  }
  if (shape == kBinaryOnly) return std::nullopt;
  if (shape == kRectangular) bits.Bits(29);  // width and height with their markers
  const bool interlaced = bits.Bits(1) != 0;
  if (bits.Failed()) return std::nullopt;
  return interlaced;
}

std::optional<bool> Mpeg4Interlaced(std::span<const std::uint8_t> extradata) {
  for (std::size_t i = 0; i + 4 < extradata.size(); ++i) {
    if (extradata[i] == 0 && extradata[i + 1] == 0 && extradata[i + 2] == 1 &&
        extradata[i + 3] >= kFirstLayer && extradata[i + 3] <= kLastLayer) {
      return LayerInterlaced(extradata.subspan(i + 4));
    }
  }
  return std::nullopt;
}

}  // namespace

bool DeclaredProgressive(const AVCodecParameters& stream) {
  switch (stream.field_order) {
    case AV_FIELD_PROGRESSIVE:
      return true;
    case AV_FIELD_UNKNOWN:
      break;
    default:
      return false;
  }
  switch (stream.codec_id) {
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_H263:
      return true;
    case AV_CODEC_ID_MPEG4:
      if (!stream.extradata || stream.extradata_size <= 0) return false;
      return Mpeg4Interlaced({stream.extradata, static_cast<std::size_t>(stream.extradata_size)}) ==
             false;
    default:
      return false;
  }
}

}  // namespace qrf::ffmpeg
