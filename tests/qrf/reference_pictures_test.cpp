// Which packets hold only pictures that no other picture refers to, read
// from the bytes alone: a picture wrongly called non-reference would spoil
// every picture decoded after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decoding/reference_pictures/ffmpeg_reference_pictures.h"

namespace qrf::ffmpeg {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes an H.264 sequence parameter set unit bit by bit.
class ParameterSet {
 public:
  ParameterSet& Bits(int count, std::uint32_t value) {
    for (int i = count - 1; i >= 0; --i) bits_.push_back((value >> i) & 1);
    return *this;
  }
  ParameterSet& Unsigned(std::uint32_t value) {
    const std::uint64_t code = std::uint64_t{value} + 1;
    int length = 0;
    while (code >> (length + 1)) ++length;
    Bits(length, 0);
    return Bits(length + 1, static_cast<std::uint32_t>(code));
  }
  ParameterSet& Signed(std::int32_t value) {
    return Unsigned(value > 0 ? 2 * static_cast<std::uint32_t>(value) - 1
                              : 2 * static_cast<std::uint32_t>(-value));
  }

  // Header byte, payload with its stop bit, and emulation prevention.
  Bytes Unit() const {
    std::vector<bool> bits = bits_;
    bits.push_back(true);
    while (bits.size() % 8) bits.push_back(false);
    Bytes unit{0x67};
    int zeros = 0;
    for (std::size_t i = 0; i < bits.size(); i += 8) {
      std::uint8_t byte = 0;
      for (std::size_t b = 0; b < 8; ++b) byte = static_cast<std::uint8_t>(byte << 1 | bits[i + b]);
      if (zeros >= 2 && byte <= 3) {
        unit.push_back(3);
        zeros = 0;
      }
      zeros = byte == 0 ? zeros + 1 : 0;
      unit.push_back(byte);
    }
    return unit;
  }

 private:
  std::vector<bool> bits_;
};

// A Baseline set up to its VUI: 320 x 240, picture order type 2.
ParameterSet BaselineUpToVui() {
  ParameterSet sps;
  sps.Bits(8, 66).Bits(16, 0x001E).Unsigned(0);
  sps.Unsigned(0).Unsigned(2).Unsigned(1).Bits(1, 0).Unsigned(19).Unsigned(14);
  sps.Bits(1, 1).Bits(1, 1).Bits(1, 0);
  return sps;
}

// A VUI of only the flags, bitstream_restriction_flag last.
ParameterSet WithBareVui(ParameterSet sps, bool restricted) {
  sps.Bits(1, 1).Bits(8, 0).Bits(1, restricted);
  if (restricted)
    sps.Bits(1, 1).Unsigned(2).Unsigned(1).Unsigned(16).Unsigned(16).Unsigned(1).Unsigned(1);
  return sps;
}

// What x264 writes for High profile, with every optional part the reading
// has to step over: scaling lists, picture order type 1, cropping, a
// sample aspect, colour, timing and two NAL HRD schedules.
ParameterSet FullHigh(bool restricted) {
  ParameterSet sps;
  sps.Bits(8, 100).Bits(16, 0x001F).Unsigned(0);
  sps.Unsigned(1).Unsigned(0).Unsigned(0).Bits(1, 0);
  sps.Bits(1, 1);  // scaling matrix: list 0 with two deltas then the end, the rest absent
  sps.Bits(1, 1).Signed(5).Signed(-3).Signed(-10);
  for (int i = 1; i < 8; ++i) sps.Bits(1, 0);
  sps.Unsigned(0).Unsigned(1).Bits(1, 0).Signed(-2).Signed(0).Unsigned(2).Signed(4).Signed(-4);
  sps.Unsigned(4).Bits(1, 0).Unsigned(79).Unsigned(44).Bits(1, 0).Bits(1, 1).Bits(1, 1);
  sps.Bits(1, 1).Unsigned(0).Unsigned(0).Unsigned(0).Unsigned(4);  // cropping
  sps.Bits(1, 1);                                                  // VUI
  sps.Bits(1, 1).Bits(8, 255).Bits(16, 64).Bits(16, 45);
  sps.Bits(1, 1).Bits(1, 0);
  sps.Bits(1, 1).Bits(3, 5).Bits(1, 0).Bits(1, 1).Bits(24, 0x010101);
  sps.Bits(1, 1).Unsigned(0).Unsigned(0);
  sps.Bits(1, 1).Bits(32, 1).Bits(32, 50).Bits(1, 1);
  sps.Bits(1, 1).Unsigned(1).Bits(4, 0).Bits(4, 3);
  for (int i = 0; i < 2; ++i) sps.Unsigned(1000).Unsigned(2000).Bits(1, 0);
  sps.Bits(20, 0xBDEF7);
  sps.Bits(1, 0).Bits(1, 0).Bits(1, 1).Bits(1, restricted);
  if (restricted)
    sps.Bits(1, 1).Unsigned(2).Unsigned(1).Unsigned(16).Unsigned(16).Unsigned(2).Unsigned(4);
  return sps;
}

const Bytes kStated = WithBareVui(BaselineUpToVui(), true).Unit();

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// An avcC record with the given prefix length and one sequence parameter set.
Bytes AvcRecord(int prefixBytes, const Bytes& sps) {
  return Concat(
      {{0x01, 0x64, 0x00, 0x1F, static_cast<std::uint8_t>(0xFC | (prefixBytes - 1)), 0xE1,
        static_cast<std::uint8_t>(sps.size() >> 8), static_cast<std::uint8_t>(sps.size())},
       sps});
}

const Bytes kAvc4 = AvcRecord(4, kStated);
const Bytes kAvc2 = AvcRecord(2, kStated);
// Parameter sets after start codes, as Annex B streams carry them.
const Bytes kAnnexB = Concat({{0, 0, 0, 1}, kStated});

// HEVC sequence parameter sets, header first, up to sps_max_sub_layers_minus1
// (0, and 2: three temporal sub-layers).
const Bytes kHevcSps = {0x42, 0x01, 0x01, 0x60};
const Bytes kHevcSps3Layers = {0x42, 0x01, 0x05, 0x60};
const Bytes kHevcAnnexB = Concat({{0, 0, 0, 1}, kHevcSps});

// An hvcC record holding one array of one unit.
Bytes HvcRecord(int prefixBytes, const Bytes& unit) {
  Bytes record(23, 0);
  record[0] = 1;
  record[21] = static_cast<std::uint8_t>(0xF0 | (prefixBytes - 1));
  record[22] = 1;
  return Concat(
      {record,
       {static_cast<std::uint8_t>(0x80 | (unit[0] >> 1)), 0, 1,
        static_cast<std::uint8_t>(unit.size() >> 8), static_cast<std::uint8_t>(unit.size())},
       unit});
}

struct Case {
  const char* name;
  AVCodecID codec;
  Bytes extradata;
  Bytes packet;
  bool nonReference;
};

const Case kCases[] = {
    // MPEG-1/2: the coding type sits in bits 3-5 of the header's second byte.
    {"MPEG-2 B picture",
     AV_CODEC_ID_MPEG2VIDEO,
     {},
     {0, 0, 1, 0x00, 0x01, 0x1F, 0xFF, 0xF8, 0, 0, 1, 0x01, 0x12, 0x34},
     true},
    {"MPEG-1 B picture",
     AV_CODEC_ID_MPEG1VIDEO,
     {},
     {0, 0, 1, 0x00, 0x00, 0x18, 0, 0, 1, 0x01},
     true},
    {"MPEG-2 P picture",
     AV_CODEC_ID_MPEG2VIDEO,
     {},
     {0, 0, 1, 0x00, 0x01, 0x10, 0, 0, 1, 0x01},
     false},
    {"MPEG-2 I picture after a sequence header",
     AV_CODEC_ID_MPEG2VIDEO,
     {},
     {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0, 0, 1, 0xB8, 0, 0, 0, 1, 0x00, 0x00, 0x08},
     false},
    {"MPEG-2 two B fields",
     AV_CODEC_ID_MPEG2VIDEO,
     {},
     {0, 0, 1, 0x00, 0x00, 0x1B, 0, 0, 1, 0x01, 0x55, 0, 0, 1, 0x00, 0x00, 0x1B, 0, 0, 1, 0x01},
     true},
    {"MPEG-2 a B field and a P field",
     AV_CODEC_ID_MPEG2VIDEO,
     {},
     {0, 0, 1, 0x00, 0x00, 0x1B, 0, 0, 1, 0x01, 0x55, 0, 0, 1, 0x00, 0x00, 0x13, 0, 0, 1, 0x01},
     false},
    {"MPEG-2 without a picture", AV_CODEC_ID_MPEG2VIDEO, {}, {0, 0, 1, 0xB7}, false},
    {"MPEG-2 cut inside the header", AV_CODEC_ID_MPEG2VIDEO, {}, {0, 0, 1, 0x00, 0x00}, false},
    {"MPEG-2 slice bytes that look like a type",
     AV_CODEC_ID_MPEG2VIDEO,
     {},
     {0x18, 0x18, 0, 1, 0x00, 0x00, 0x18},
     false},

    // MPEG-4 part 2: the VOP's coding type is the first 2 bits after its code.
    {"MPEG-4 B-VOP", AV_CODEC_ID_MPEG4, {}, {0, 0, 1, 0xB6, 0x85, 0x12}, true},
    {"MPEG-4 P-VOP", AV_CODEC_ID_MPEG4, {}, {0, 0, 1, 0xB6, 0x45, 0x12}, false},
    {"MPEG-4 S-VOP", AV_CODEC_ID_MPEG4, {}, {0, 0, 1, 0xB6, 0xC5, 0x12}, false},
    {"MPEG-4 packed P and B",
     AV_CODEC_ID_MPEG4,
     {},
     {0, 0, 1, 0xB6, 0x45, 0x12, 0, 0, 1, 0xB6, 0x85, 0x12},
     false},
    {"MPEG-4 I-VOP after the headers",
     AV_CODEC_ID_MPEG4,
     {},
     {0, 0, 1, 0xB0, 0x01, 0, 0, 1, 0x20, 0x08, 0, 0, 1, 0xB6, 0x05},
     false},
    {"MPEG-4 cut after the code", AV_CODEC_ID_MPEG4, {}, {0, 0, 1, 0xB6}, false},

    // H.264 with start codes: nal_ref_idc is bits 5-6 of each unit's header.
    {"H.264 non-reference slice", AV_CODEC_ID_H264, kAnnexB, {0, 0, 0, 1, 0x01, 0x9A, 0x22}, true},
    {"H.264 SEI and two non-reference slices",
     AV_CODEC_ID_H264,
     kAnnexB,
     {0, 0, 1, 0x06, 0x05, 0x80, 0, 0, 1, 0x01, 0x9A, 0, 0, 1, 0x01, 0x22},
     true},
    {"H.264 reference slice", AV_CODEC_ID_H264, kAnnexB, {0, 0, 0, 1, 0x21, 0x9A}, false},
    {"H.264 one referenced slice among others",
     AV_CODEC_ID_H264,
     kAnnexB,
     {0, 0, 1, 0x01, 0x9A, 0, 0, 1, 0x41, 0x9A, 0, 0, 1, 0x01, 0x22},
     false},
    {"H.264 IDR slice", AV_CODEC_ID_H264, kAnnexB, {0, 0, 1, 0x65, 0x88}, false},
    {"H.264 parameter sets alone",
     AV_CODEC_ID_H264,
     kAnnexB,
     {0, 0, 1, 0x67, 0x64, 0, 0, 1, 0x68},
     false},
    {"H.264 data partition", AV_CODEC_ID_H264, kAnnexB, {0, 0, 1, 0x02, 0x9A}, false},
    {"H.264 extension slice", AV_CODEC_ID_H264, kAnnexB, {0, 0, 1, 0x14, 0x9A}, false},
    {"H.264 forbidden bit set", AV_CODEC_ID_H264, kAnnexB, {0, 0, 1, 0x81, 0x9A}, false},

    // Without a parameter set that states the reorder depth, the decoder
    // guesses it from the pictures it gets: nothing is left out.
    {"H.264 without parameter sets", AV_CODEC_ID_H264, {}, {0, 0, 1, 0x01, 0x9A}, false},
    {"H.264 whose set in the packet states the depth",
     AV_CODEC_ID_H264,
     {},
     Concat({{0, 0, 1}, kStated, {0, 0, 1, 0x01, 0x9A}}),
     true},
    {"H.264 whose set does not state the depth",
     AV_CODEC_ID_H264,
     Concat({{0, 0, 1}, WithBareVui(BaselineUpToVui(), false).Unit()}),
     {0, 0, 1, 0x01, 0x9A},
     false},
    {"H.264 with a later set that does not state the depth", AV_CODEC_ID_H264, kAnnexB,
     Concat({{0, 0, 1}, BaselineUpToVui().Bits(1, 0).Unit(), {0, 0, 1, 0x01, 0x9A}}), false},

    // H.264 with length prefixes, as the avcC record says.
    {"avcC non-reference slice", AV_CODEC_ID_H264, kAvc4, {0, 0, 0, 2, 0x01, 0x9A}, true},
    {"avcC SEI and non-reference slice",
     AV_CODEC_ID_H264,
     kAvc4,
     {0, 0, 0, 2, 0x06, 0x05, 0, 0, 0, 2, 0x01, 0x9A},
     true},
    {"avcC reference slice", AV_CODEC_ID_H264, kAvc4, {0, 0, 0, 2, 0x41, 0x9A}, false},
    {"avcC 2-byte prefix", AV_CODEC_ID_H264, kAvc2, {0, 2, 0x01, 0x9A, 0, 1, 0x01}, true},
    {"avcC length past the end", AV_CODEC_ID_H264, kAvc4, {0, 0, 0, 9, 0x01, 0x9A}, false},
    {"avcC bytes left over", AV_CODEC_ID_H264, kAvc4, {0, 0, 0, 2, 0x01, 0x9A, 0, 0}, false},
    {"avcC read as start codes", AV_CODEC_ID_H264, kAvc4, {0, 0, 1, 0x01, 0x9A}, false},

    // HEVC: the unit type is bits 1-6 of the first header byte, the
    // TemporalId plus 1 the low 3 bits of the second.
    {"HEVC TRAIL_N", AV_CODEC_ID_HEVC, kHevcAnnexB, {0, 0, 1, 0x00, 0x01, 0xAF}, true},
    {"HEVC RASL_N", AV_CODEC_ID_HEVC, kHevcAnnexB, {0, 0, 1, 0x10, 0x01, 0xAF}, true},
    {"HEVC TRAIL_R", AV_CODEC_ID_HEVC, kHevcAnnexB, {0, 0, 1, 0x02, 0x01, 0xAF}, false},
    {"HEVC IDR", AV_CODEC_ID_HEVC, kHevcAnnexB, {0, 0, 1, 0x26, 0x01, 0xAF}, false},
    {"HEVC a TRAIL_N and a TRAIL_R slice",
     AV_CODEC_ID_HEVC,
     kHevcAnnexB,
     {0, 0, 1, 0x00, 0x01, 0xAF, 0, 0, 1, 0x02, 0x01, 0xAF},
     false},
    {"HEVC parameter sets alone", AV_CODEC_ID_HEVC, kHevcAnnexB, Concat({{0, 0, 1}, kHevcSps}),
     false},
    {"HEVC second layer", AV_CODEC_ID_HEVC, kHevcAnnexB, {0, 0, 1, 0x00, 0x09, 0xAF}, false},
    {"HEVC header cut short", AV_CODEC_ID_HEVC, kHevcAnnexB, {0, 0, 1, 0x00}, false},
    // Pictures of higher sub-layers may refer to a lower one's TRAIL_N.
    {"HEVC TRAIL_N below the highest sub-layer",
     AV_CODEC_ID_HEVC,
     Concat({{0, 0, 1}, kHevcSps3Layers}),
     {0, 0, 1, 0x00, 0x01, 0xAF},
     false},
    {"HEVC TRAIL_N in the highest sub-layer",
     AV_CODEC_ID_HEVC,
     Concat({{0, 0, 1}, kHevcSps3Layers}),
     {0, 0, 1, 0x00, 0x03, 0xAF},
     true},
    {"HEVC TSA_N in the highest sub-layer",
     AV_CODEC_ID_HEVC,
     Concat({{0, 0, 1}, kHevcSps3Layers}),
     {0, 0, 1, 0x04, 0x03, 0xAF},
     true},
    {"HEVC TSA_R in the highest sub-layer",
     AV_CODEC_ID_HEVC,
     Concat({{0, 0, 1}, kHevcSps3Layers}),
     {0, 0, 1, 0x06, 0x03, 0xAF},
     false},
    {"HEVC without parameter sets", AV_CODEC_ID_HEVC, {}, {0, 0, 1, 0x00, 0x01, 0xAF}, false},
    {"HEVC whose set comes in the packet",
     AV_CODEC_ID_HEVC,
     {},
     Concat({{0, 0, 1}, kHevcSps, {0, 0, 1, 0x00, 0x01, 0xAF}}),
     true},
    {"HEVC sets that differ on the highest sub-layer", AV_CODEC_ID_HEVC, kHevcAnnexB,
     Concat({{0, 0, 1}, kHevcSps3Layers, {0, 0, 1, 0x00, 0x03, 0xAF}}), false},
    {"hvcC TRAIL_N",
     AV_CODEC_ID_HEVC,
     HvcRecord(4, kHevcSps),
     {0, 0, 0, 3, 0x00, 0x01, 0xAF},
     true},
    {"hvcC length past the end",
     AV_CODEC_ID_HEVC,
     HvcRecord(4, kHevcSps),
     {0, 0, 0, 9, 0x00, 0x01, 0xAF},
     false},
};

TEST(ReferencePictures, TellsPacketsOfNonReferencePicturesOnly) {
  for (const Case& c : kCases) {
    ReferencePictures pictures(c.codec, c.extradata);
    EXPECT_EQ(pictures.NonReference(c.packet), c.nonReference) << c.name;
  }
}

// Packed B-VOPs: the decoder keeps the second VOP of a packet for the next
// one, so a lone B-VOP header after them no longer tells what is decoded.
TEST(ReferencePictures, StopsReadingMpeg4AtPackedVops) {
  ReferencePictures pictures(AV_CODEC_ID_MPEG4, {});
  const Bytes bVop = {0, 0, 1, 0xB6, 0x85, 0x12};
  ASSERT_TRUE(pictures.NonReference(bVop));
  EXPECT_FALSE(pictures.NonReference(Concat({{0, 0, 1, 0xB6, 0x45, 0x12}, bVop})));
  EXPECT_FALSE(pictures.NonReference(bVop));
  EXPECT_FALSE(pictures.Readable());
}

TEST(ReferencePictures, ReadsMpegH264AndHevcOnly) {
  const struct {
    AVCodecID codec;
    Bytes extradata;
    bool readable;
  } codecs[] = {
      {AV_CODEC_ID_MPEG1VIDEO, {}, true},
      {AV_CODEC_ID_MPEG2VIDEO, {}, true},
      {AV_CODEC_ID_MPEG4, {}, true},
      {AV_CODEC_ID_H264, {}, true},
      {AV_CODEC_ID_H264, kAvc4, true},
      // A 3-byte prefix is no length H.264 allows.
      {AV_CODEC_ID_H264, AvcRecord(3, kStated), false},
      {AV_CODEC_ID_H264, AvcRecord(4, WithBareVui(BaselineUpToVui(), false).Unit()), false},
      {AV_CODEC_ID_HEVC, {}, true},
      {AV_CODEC_ID_HEVC, HvcRecord(4, kHevcSps), true},
      {AV_CODEC_ID_HEVC, HvcRecord(3, kHevcSps), false},
      {AV_CODEC_ID_VP9, {}, false},
      {AV_CODEC_ID_MSMPEG4V3, {}, false},
  };
  for (const auto& c : codecs) {
    EXPECT_EQ(ReferencePictures(c.codec, c.extradata).Readable(), c.readable)
        << avcodec_get_name(c.codec);
  }
}

// The reading of a sequence parameter set has to step over every optional
// part before bitstream_restriction_flag, or it reads the wrong bit.
TEST(ReferencePictures, FindsTheReorderDepthBehindEveryOptionalPart) {
  const Bytes slice{0, 0, 1, 0x01, 0x9A};
  const Bytes high = FullHigh(true).Unit();
  Bytes cut = high;
  cut.resize(cut.size() / 2);
  const struct {
    const char* name;
    Bytes sps;
    bool stated;
  } sets[] = {
      {"Baseline, bare VUI", kStated, true},
      {"High with every optional part", high, true},
      {"High with every optional part, not stated", FullHigh(false).Unit(), false},
      {"High cut short", cut, false},
      {"no VUI", BaselineUpToVui().Bits(1, 0).Unit(), false},
  };
  for (const auto& set : sets) {
    ReferencePictures pictures(AV_CODEC_ID_H264, Concat({{0, 0, 1}, set.sps}));
    EXPECT_EQ(pictures.NonReference(slice), set.stated) << set.name;
  }
  // The set written above needs emulation prevention; read without taking
  // it out, its fields would shift.
  bool escaped = false;
  for (std::size_t i = 2; i < high.size(); ++i) {
    escaped |= high[i - 2] == 0 && high[i - 1] == 0 && high[i] == 3;
  }
  EXPECT_TRUE(escaped);
}

}  // namespace
}  // namespace qrf::ffmpeg
