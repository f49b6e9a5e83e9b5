#include "decoding/ffmpeg_reference_pictures.h"

namespace qrf::ffmpeg {
namespace {

constexpr std::uint8_t kMpeg12Picture = 0x00;
constexpr int kMpeg12B = 3;
constexpr std::uint8_t kMpeg4Vop = 0xB6;
constexpr int kMpeg4B = 2;
constexpr int kH264Slice = 1;
constexpr int kH264IdrSlice = 5;
constexpr int kH264PartitionA = 2;
constexpr int kH264PartitionC = 4;
constexpr int kH264ExtensionSlice = 20;
constexpr int kH264DepthSlice = 21;

// Calls unit(bytes after the start code) for every 00 00 01 in the packet;
// stops and returns false as soon as unit does. Start codes cannot occur
// inside the units of these codecs, so every one found begins a unit.
template <typename Unit>
bool EveryStartCode(std::span<const std::uint8_t> data, Unit unit) {
  for (std::size_t i = 0; i + 3 < data.size(); ++i) {
    if (data[i + 2] > 1) {
      i += 2;  // no start code can begin at i + 1 or i + 2 either
    } else if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      if (!unit(data.subspan(i + 3))) return false;
      i += 2;
    }
  }
  return true;
}

// Whether the packet holds at least one picture header (the unit of start
// code `code`) and every one's coding type,
// (unit[typeByte] >> typeShift) & typeMask, is `b`.
bool OnlyBPictures(std::span<const std::uint8_t> data, std::uint8_t code, int typeByte,
                   int typeShift, int typeMask, int b) {
  int pictures = 0;
  const bool allB = EveryStartCode(data, [&](std::span<const std::uint8_t> unit) {
    if (unit[0] != code) return true;
    ++pictures;
    return unit.size() > static_cast<std::size_t>(typeByte) &&
           ((unit[typeByte] >> typeShift) & typeMask) == b;
  });
  return allB && pictures > 0;
}

// Counts the slices of one H.264 unit given its header byte; false for a
// referenced slice, a damaged header, and the units whose skipping the
// decoder handles otherwise (data partitions, extension slices).
bool NonReferenceUnit(std::uint8_t header, int* slices) {
  if (header & 0x80) return false;
  const int type = header & 0x1F;
  const int refIdc = header >> 5;
  if (type >= kH264PartitionA && type <= kH264PartitionC) return false;
  if (type == kH264ExtensionSlice || type == kH264DepthSlice) return false;
  if (type != kH264Slice && type != kH264IdrSlice) return true;
  ++*slices;
  return refIdc == 0;
}

bool H264NonReference(std::span<const std::uint8_t> data, int lengthSize) {
  int slices = 0;
  if (lengthSize == 0) {
    const bool allNonReference = EveryStartCode(data, [&](std::span<const std::uint8_t> unit) {
      return NonReferenceUnit(unit[0], &slices);
    });
    return allNonReference && slices > 0;
  }
  // The length prefixes must tile the packet exactly, or it is not read.
  std::size_t at = 0;
  while (at < data.size()) {
    if (data.size() - at <= static_cast<std::size_t>(lengthSize)) return false;
    std::size_t length = 0;
    for (int i = 0; i < lengthSize; ++i) length = length << 8 | data[at + i];
    at += static_cast<std::size_t>(lengthSize);
    if (length == 0 || length > data.size() - at) return false;
    if (!NonReferenceUnit(data[at], &slices)) return false;
    at += length;
  }
  return slices > 0;
}

}  // namespace

ReferencePictures::ReferencePictures(AVCodecID codec, std::span<const std::uint8_t> extradata) {
  switch (codec) {
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
      kind_ = Kind::Mpeg12;
      break;
    case AV_CODEC_ID_MPEG4:
      kind_ = Kind::Mpeg4;
      break;
    case AV_CODEC_ID_H264:
      // An avcC record (version 1) gives the prefix length; without one the
      // units come after start codes.
      if (extradata.size() >= 7 && extradata[0] == 1) {
        lengthSize_ = (extradata[4] & 3) + 1;
        if (lengthSize_ == 3) return;
      }
      kind_ = Kind::H264;
      break;
    default:
      break;
  }
}

bool ReferencePictures::NonReference(std::span<const std::uint8_t> packet) const {
  switch (kind_) {
    case Kind::Mpeg12:
      // picture_coding_type: the 3 bits after the 10-bit temporal_reference.
      return OnlyBPictures(packet, kMpeg12Picture, 2, 3, 7, kMpeg12B);
    case Kind::Mpeg4:
      // vop_coding_type: the first 2 bits after the start code.
      return OnlyBPictures(packet, kMpeg4Vop, 1, 6, 3, kMpeg4B);
    case Kind::H264:
      return H264NonReference(packet, lengthSize_);
    case Kind::Unread:
      break;
  }
  return false;
}

}  // namespace qrf::ffmpeg
