#include "decoding/reference_pictures/ffmpeg_reference_pictures.h"

#include <optional>
#include <vector>

#include "decoding/reference_pictures/payload_bits.h"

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
constexpr int kH264SequenceParameterSet = 7;
constexpr int kH264ExtensionSlice = 20;
constexpr int kH264DepthSlice = 21;
// HEVC unit types below 32 are slices; the even ones up to 14 are
// sub-layer non-reference pictures, which AVDISCARD_NONREF leaves out.
constexpr int kHevcSliceTypes = 32;
constexpr int kHevcLastSubLayerNonReference = 14;
constexpr int kHevcSequenceParameterSet = 33;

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

// The picture headers of a packet (the units of start code `code`): how
// many, and whether every one's coding type,
// (unit[typeByte] >> typeShift) & typeMask, is `b`.
struct PictureHeaders {
  int count = 0;
  bool allB = true;
};

PictureHeaders ReadPictureHeaders(std::span<const std::uint8_t> data, std::uint8_t code,
                                  int typeByte, int typeShift, int typeMask, int b) {
  PictureHeaders headers;
  EveryStartCode(data, [&](std::span<const std::uint8_t> unit) {
    if (unit[0] != code) return true;
    ++headers.count;
    headers.allB = headers.allB && unit.size() > static_cast<std::size_t>(typeByte) &&
                   ((unit[typeByte] >> typeShift) & typeMask) == b;
    return true;
  });
  return headers;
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

// Calls unit(unit, header first) for every unit of an H.264 or HEVC
// packet; false when unit does, or when the length prefixes do not tile
// the packet exactly.
template <typename Unit>
bool EveryUnit(std::span<const std::uint8_t> data, int lengthSize, Unit unit) {
  if (lengthSize == 0) return EveryStartCode(data, unit);
  std::size_t at = 0;
  while (at < data.size()) {
    if (data.size() - at <= static_cast<std::size_t>(lengthSize)) return false;
    std::size_t length = 0;
    for (int i = 0; i < lengthSize; ++i) length = length << 8 | data[at + i];
    at += static_cast<std::size_t>(lengthSize);
    if (length == 0 || length > data.size() - at) return false;
    if (!unit(data.subspan(at, length))) return false;
    at += length;
  }
  return true;
}

// Calls unit(bytes) for `count` units of a decoder configuration record,
// each after a 2-byte length, from *at on; false when one overruns it.
template <typename Unit>
bool EveryRecordUnit(std::span<const std::uint8_t> record, std::size_t* at, int count, Unit unit) {
  for (; count > 0; --count) {
    if (*at + 2 > record.size()) return false;
    const std::size_t length = std::size_t{record[*at]} << 8 | record[*at + 1];
    if (length == 0 || length > record.size() - *at - 2) return false;
    unit(record.subspan(*at + 2, length));
    *at += 2 + length;
  }
  return true;
}

// The 2-byte header of an HEVC unit.
struct HevcHeader {
  int type = 0;
  int layer = 0;
  int temporalId = 0;
};

std::optional<HevcHeader> ReadHevcHeader(std::span<const std::uint8_t> unit) {
  if (unit.size() < 2 || (unit[1] & 7) == 0) return std::nullopt;
  return HevcHeader{(unit[0] >> 1) & 0x3F, (unit[0] & 1) << 5 | unit[1] >> 3, (unit[1] & 7) - 1};
}

void SkipHrdParameters(PayloadBits& bits) {
  const std::uint32_t schedules = bits.Unsigned() + 1;
  if (schedules > 32) {
    bits.Fail();
    return;
  }
  bits.Bits(8);  // bit_rate_scale, cpb_size_scale
  for (std::uint32_t i = 0; i < schedules && !bits.Failed(); ++i) {
    bits.Unsigned();
    bits.Unsigned();
    bits.Bits(1);
  }
  bits.Bits(20);  // four delay and offset lengths
}

// Whether a sequence parameter set (its payload, after the header byte)
// carries VUI with bitstream_restriction_flag set: only then does the
// decoder take the reorder depth as stated rather than guess it from the
// pictures it is given. False when it cannot be read.
bool StatesReorderDepth(std::span<const std::uint8_t> payload) {
  PayloadBits bits(payload);
  const std::uint32_t profile = bits.Bits(8);
  bits.Bits(16);    // constraint flags, level
  bits.Unsigned();  // seq_parameter_set_id
  switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135: {
      const std::uint32_t chromaFormat = bits.Unsigned();
      if (chromaFormat == 3) bits.Bits(1);
      bits.Unsigned();  // bit depths
      bits.Unsigned();
      bits.Bits(1);
      if (bits.Bits(1)) {  // seq_scaling_matrix_present_flag
        const int lists = chromaFormat == 3 ? 12 : 8;
        for (int i = 0; i < lists && !bits.Failed(); ++i) {
          if (!bits.Bits(1)) continue;
          std::int64_t last = 8;
          std::int64_t next = 8;
          for (int j = 0; j < (i < 6 ? 16 : 64) && !bits.Failed(); ++j) {
            if (next != 0) next = ((last + bits.Signed()) % 256 + 256) % 256;
            if (next != 0) last = next;
          }
        }
      }
      break;
    }
    default:
      break;
  }
  bits.Unsigned();  // log2_max_frame_num_minus4
  const std::uint32_t pocType = bits.Unsigned();
  if (pocType == 0) {
    bits.Unsigned();
  } else if (pocType == 1) {
    bits.Bits(1);
    bits.Signed();
    bits.Signed();
    const std::uint32_t cycle = bits.Unsigned();
    if (cycle > 255) return false;
    for (std::uint32_t i = 0; i < cycle && !bits.Failed(); ++i) bits.Signed();
  }
  bits.Unsigned();  // max_num_ref_frames
  bits.Bits(1);
  bits.Unsigned();  // picture size in macroblocks
  bits.Unsigned();
  if (!bits.Bits(1)) bits.Bits(1);  // frame_mbs_only_flag, mb_adaptive_frame_field_flag
  bits.Bits(1);
  if (bits.Bits(1)) {  // frame_cropping_flag
    for (int i = 0; i < 4; ++i) bits.Unsigned();
  }
  if (!bits.Bits(1)) return false;                         // no VUI
  if (bits.Bits(1) && bits.Bits(8) == 255) bits.Bits(32);  // aspect ratio
  if (bits.Bits(1)) bits.Bits(1);                          // overscan
  if (bits.Bits(1)) {                                      // video signal type
    bits.Bits(4);
    if (bits.Bits(1)) bits.Bits(24);
  }
  if (bits.Bits(1)) {  // chroma location
    bits.Unsigned();
    bits.Unsigned();
  }
  if (bits.Bits(1)) bits.Bits(65);  // timing
  const bool nalHrd = bits.Bits(1);
  if (nalHrd) SkipHrdParameters(bits);
  const bool vclHrd = bits.Bits(1);
  if (vclHrd) SkipHrdParameters(bits);
  if (nalHrd || vclHrd) bits.Bits(1);
  bits.Bits(1);  // pic_struct_present_flag
  const bool restricted = bits.Bits(1);
  return restricted && !bits.Failed();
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
      kind_ = Kind::H264;
      if (extradata.size() >= 7 && extradata[0] == 1) {
        lengthSize_ = (extradata[4] & 3) + 1;
        if (lengthSize_ == 3) kind_ = Kind::Unread;
        // The record's sequence parameter sets.
        std::size_t at = 6;
        if (!EveryRecordUnit(extradata, &at, extradata[5] & 0x1F,
                             [&](std::span<const std::uint8_t> sps) { ReadParameterSet(sps); })) {
          kind_ = Kind::Unread;
        }
      } else {
        EveryStartCode(extradata, [&](std::span<const std::uint8_t> unit) {
          if ((unit[0] & 0x1F) == kH264SequenceParameterSet) ReadParameterSet(unit);
          return true;
        });
      }
      break;
    case AV_CODEC_ID_HEVC:
      // An hvcC record (version 1) gives the prefix length, and its arrays
      // of units hold the parameter sets; without one the units come after
      // start codes.
      kind_ = Kind::Hevc;
      if (extradata.size() >= 23 && extradata[0] == 1) {
        lengthSize_ = (extradata[21] & 3) + 1;
        if (lengthSize_ == 3) kind_ = Kind::Unread;
        std::size_t at = 23;
        for (int arrays = extradata[22]; arrays > 0 && kind_ == Kind::Hevc; --arrays) {
          // Each array: the units' type, then their count.
          if (at + 3 > extradata.size()) {
            kind_ = Kind::Unread;
            break;
          }
          const int units = extradata[at + 1] << 8 | extradata[at + 2];
          at += 3;
          if (!EveryRecordUnit(extradata, &at, units,
                               [&](std::span<const std::uint8_t> unit) { ReadHevcUnit(unit); })) {
            kind_ = Kind::Unread;
          }
        }
      } else {
        EveryStartCode(extradata, [&](std::span<const std::uint8_t> unit) {
          ReadHevcUnit(unit);
          return true;
        });
      }
      break;
    default:
      break;
  }
}

void ReferencePictures::ReadHevcUnit(std::span<const std::uint8_t> unit) {
  const std::optional<HevcHeader> header = ReadHevcHeader(unit);
  if (!header || header->type != kHevcSequenceParameterSet) return;
  // sps_max_sub_layers_minus1: the 3 bits after the 4-bit
  // sps_video_parameter_set_id. Parameter sets that differ there end the
  // reading of this stream's packets.
  if (unit.size() < 3) {
    kind_ = Kind::Unread;
    return;
  }
  const int highest = (unit[2] >> 1) & 7;
  if (highestSubLayer_ && *highestSubLayer_ != highest) kind_ = Kind::Unread;
  highestSubLayer_ = highest;
}

void ReferencePictures::ReadParameterSet(std::span<const std::uint8_t> sps) {
  if (StatesReorderDepth(sps.subspan(1))) {
    reorderStated_ = true;
  } else {
    kind_ = Kind::Unread;
  }
}

bool ReferencePictures::NonReference(std::span<const std::uint8_t> packet) {
  switch (kind_) {
    case Kind::Mpeg12: {
      // picture_coding_type: the 3 bits after the 10-bit temporal_reference.
      const PictureHeaders headers = ReadPictureHeaders(packet, kMpeg12Picture, 2, 3, 7, kMpeg12B);
      return headers.count > 0 && headers.allB;
    }
    case Kind::Mpeg4: {
      // vop_coding_type: the first 2 bits after the start code.
      const PictureHeaders headers = ReadPictureHeaders(packet, kMpeg4Vop, 1, 6, 3, kMpeg4B);
      // Two VOPs in one packet are packed B-VOPs: the decoder keeps the
      // second for the next packet, whose own header then no longer tells
      // what it decodes.
      if (headers.count > 1) kind_ = Kind::Unread;
      return headers.count == 1 && headers.allB;
    }
    case Kind::H264: {
      int slices = 0;
      bool nonReference = true;
      // Every unit is read for the parameter sets it may carry.
      const bool framed = EveryUnit(packet, lengthSize_, [&](std::span<const std::uint8_t> unit) {
        if ((unit[0] & 0x1F) == kH264SequenceParameterSet) ReadParameterSet(unit);
        if (nonReference) nonReference = NonReferenceUnit(unit[0], &slices);
        return true;
      });
      return framed && nonReference && slices > 0 && kind_ == Kind::H264 && reorderStated_;
    }
    case Kind::Hevc: {
      int slices = 0;
      bool nonReference = true;
      const bool framed = EveryUnit(packet, lengthSize_, [&](std::span<const std::uint8_t> unit) {
        ReadHevcUnit(unit);
        const std::optional<HevcHeader> header = ReadHevcHeader(unit);
        if (!header) return false;
        if (header->type >= kHevcSliceTypes) return true;
        ++slices;
        // Only in the highest sub-layer is a sub-layer non-reference
        // picture one that no picture refers to.
        nonReference = nonReference && header->type <= kHevcLastSubLayerNonReference &&
                       header->type % 2 == 0 && header->layer == 0 &&
                       header->temporalId == highestSubLayer_;
        return true;
      });
      return framed && nonReference && slices > 0 && kind_ == Kind::Hevc;
    }
    case Kind::Unread:
      break;
  }
  return false;
}

}  // namespace qrf::ffmpeg
