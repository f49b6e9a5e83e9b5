// Which packets hold only pictures that no other picture refers to, read
// from the bytes alone: a picture wrongly called non-reference would spoil
// every picture decoded after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decoding/ffmpeg_reference_pictures.h"

namespace qrf::ffmpeg {
namespace {

using Bytes = std::vector<std::uint8_t>;

// avcC records whose units carry 4-byte and 2-byte length prefixes.
const Bytes kAvc4{0x01, 0x64, 0x00, 0x1F, 0xFF, 0xE1, 0x00};
const Bytes kAvc2{0x01, 0x64, 0x00, 0x1F, 0xFD, 0xE1, 0x00};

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
    {"H.264 non-reference slice", AV_CODEC_ID_H264, {}, {0, 0, 0, 1, 0x01, 0x9A, 0x22}, true},
    {"H.264 SEI and two non-reference slices",
     AV_CODEC_ID_H264,
     {},
     {0, 0, 1, 0x06, 0x05, 0x80, 0, 0, 1, 0x01, 0x9A, 0, 0, 1, 0x01, 0x22},
     true},
    {"H.264 reference slice", AV_CODEC_ID_H264, {}, {0, 0, 0, 1, 0x21, 0x9A}, false},
    {"H.264 one referenced slice among others",
     AV_CODEC_ID_H264,
     {},
     {0, 0, 1, 0x01, 0x9A, 0, 0, 1, 0x41, 0x9A, 0, 0, 1, 0x01, 0x22},
     false},
    {"H.264 IDR slice", AV_CODEC_ID_H264, {}, {0, 0, 1, 0x65, 0x88}, false},
    {"H.264 parameter sets alone",
     AV_CODEC_ID_H264,
     {},
     {0, 0, 1, 0x67, 0x64, 0, 0, 1, 0x68},
     false},
    {"H.264 data partition", AV_CODEC_ID_H264, {}, {0, 0, 1, 0x02, 0x9A}, false},
    {"H.264 extension slice", AV_CODEC_ID_H264, {}, {0, 0, 1, 0x14, 0x9A}, false},
    {"H.264 forbidden bit set", AV_CODEC_ID_H264, {}, {0, 0, 1, 0x81, 0x9A}, false},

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

    // Codecs it does not read decode every picture.
    {"HEVC", AV_CODEC_ID_HEVC, {}, {0, 0, 1, 0x00, 0x01, 0xAF}, false},
};

TEST(ReferencePictures, TellsPacketsOfNonReferencePicturesOnly) {
  for (const Case& c : kCases) {
    const ReferencePictures pictures(c.codec, c.extradata);
    EXPECT_EQ(pictures.NonReference(c.packet), c.nonReference) << c.name;
  }
}

TEST(ReferencePictures, ReadsMpegAndH264Only) {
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
      {AV_CODEC_ID_H264, {0x01, 0x64, 0x00, 0x1F, 0xFE, 0xE1, 0x00}, false},
      {AV_CODEC_ID_HEVC, {}, false},
      {AV_CODEC_ID_VP9, {}, false},
      {AV_CODEC_ID_MSMPEG4V3, {}, false},
  };
  for (const auto& c : codecs) {
    EXPECT_EQ(ReferencePictures(c.codec, c.extradata).Readable(), c.readable)
        << avcodec_get_name(c.codec);
  }
}

}  // namespace
}  // namespace qrf::ffmpeg
