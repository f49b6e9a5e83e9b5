// Which shortcuts the decoder takes for a job, and what tells it that a
// stream's pictures are progressive.
#include "decoding/shortcuts/decoder_shortcuts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decoding/shortcuts/progressive_stream.h"

namespace qrf::ffmpeg {
namespace {

// Two table-driven tests, each walking a list of named cases in a loop. The first passes a codec
// and a shrink to ShortcutsFor and compares the three fields it gives back. The second fills an
// AVCodecParameters for DeclaredProgressive; for most MPEG-4 rows the extradata comes from Layer,
// which lists header fields that Bits then packs into bytes. No state passes from one case to the
// next.
struct ShortcutCase {
  const char* name;
  AVCodecID codec;
  // Shrink across, shrink down, then whether the pictures are interlaced: 720x576 to 160x120 gives
  // {4.5, 4.8, false}.
  PictureShrink shrink;
  DecoderShortcuts expected;
};

TEST(DecoderShortcuts, OnlyWherePicturesShrinkToHalfOrLessBothWays) {
  const DecoderShortcuts none;
  const DecoderShortcuts half{1, AVDISCARD_DEFAULT};
  // Deblocking is dropped only on pictures no other picture is predicted from, so the error cannot
  // spread.
  const DecoderShortcuts lightDeblocking{0, AVDISCARD_NONREF};
  // Still shrinking six times or more after any half-size decoding: the
  // scaler starts from a picture averaged to half its size.
  const DecoderShortcuts halfThenHalved{1, AVDISCARD_DEFAULT, true};
  const DecoderShortcuts lightDeblockingHalved{0, AVDISCARD_NONREF, true};
  const DecoderShortcuts halved{0, AVDISCARD_DEFAULT, true};
  // Both ratios count: 2.0 each way qualifies, 1.9 down does not. Reduced decoding uses up a
  // factor of two before the six is tested, so 20 leaves 10 and is halved as well, while 11 leaves
  // 5.5 and is not.
  const ShortcutCase cases[] = {
      {"DVD to 160x120", AV_CODEC_ID_MPEG2VIDEO, {4.5, 4.8, false}, half},
      {"MPEG-4 to 96x64", AV_CODEC_ID_MPEG4, {6.7, 7.5, false}, half},
      {"exactly half", AV_CODEC_ID_MPEG1VIDEO, {2.0, 2.0, false}, half},
      {"half across only", AV_CODEC_ID_MPEG2VIDEO, {4.0, 1.9, false}, none},
      {"interlaced DVD", AV_CODEC_ID_MPEG2VIDEO, {4.5, 4.8, true}, none},
      {"H.263", AV_CODEC_ID_H263, {2.2, 2.0, false}, half},
      {"Motion JPEG", AV_CODEC_ID_MJPEG, {3.0, 3.0, false}, half},
      {"H.264 to 160x120", AV_CODEC_ID_H264, {4.0, 4.0, false}, lightDeblocking},
      {"interlaced H.264", AV_CODEC_ID_H264, {4.0, 4.0, true}, lightDeblocking},
      {"H.264 at 1.5", AV_CODEC_ID_H264, {1.5, 1.5, false}, none},
      {"HEVC", AV_CODEC_ID_HEVC, {2.0, 3.0, false}, lightDeblocking},
      {"720p H.264 to 160x90", AV_CODEC_ID_H264, {8.0, 8.0, false}, lightDeblockingHalved},
      {"H.264 six times", AV_CODEC_ID_H264, {6.0, 6.0, false}, lightDeblockingHalved},
      {"H.264 six times across only", AV_CODEC_ID_H264, {8.0, 5.9, false}, lightDeblocking},
      {"interlaced 1080 H.264", AV_CODEC_ID_H264, {12.0, 12.0, true}, lightDeblocking},
      {"1080 MPEG-2 to 96x54", AV_CODEC_ID_MPEG2VIDEO, {20.0, 20.0, false}, halfThenHalved},
      {"MPEG-2 halved to under six", AV_CODEC_ID_MPEG2VIDEO, {11.0, 12.0, false}, half},
      // Codecs whose reduced decoding FFmpeg keeps less well, or has none.
      {"WMV2", AV_CODEC_ID_WMV2, {4.0, 4.0, false}, none},
      {"VP9", AV_CODEC_ID_VP9, {4.0, 4.0, false}, none},
      {"VP9 eight times", AV_CODEC_ID_VP9, {8.0, 8.0, false}, halved},
  };
  for (const ShortcutCase& c : cases) {
    const DecoderShortcuts got = ShortcutsFor(c.codec, c.shrink);
    EXPECT_EQ(got.lowres, c.expected.lowres) << c.name;
    EXPECT_EQ(got.skipLoopFilter, c.expected.skipLoopFilter) << c.name;
    EXPECT_EQ(got.halved, c.expected.halved) << c.name;
  }
}

// A video object layer header's bits, start code first, written field by
// field: (value, width) pairs.
std::vector<std::uint8_t> Bits(const std::vector<std::pair<std::uint32_t, int>>& fields) {
  std::vector<std::uint8_t> bytes = {0, 0, 1, 0x20};
  // Counts as a full byte, so the first field opens a new one instead of altering the start code.
  int used = 8;
  for (const auto& [value, width] : fields) {
    for (int bit = width - 1; bit >= 0; --bit) {
      if (used == 8) {
        bytes.push_back(0);
        used = 0;
      }
      // Highest bit first: with used at 0 the shift is 7. The fields {0, 1}, {1, 8} thus give 0x00
      // and then 0x80.
      bytes.back() |= static_cast<std::uint8_t>(((value >> bit) & 1) << (7 - used));
      ++used;
    }
  }
  return bytes;
}

// A 320x240 layer at 25 a second, with or without the optional fields
// before the flag.
std::vector<std::uint8_t> Layer(bool interlaced, bool identifier, bool fixedRate, bool vbv) {
  std::vector<std::pair<std::uint32_t, int>> f = {{0, 1}, {1, 8}, {identifier ? 1u : 0u, 1}};
  if (identifier) f.insert(f.end(), {{2, 4}, {1, 3}});
  f.push_back({15, 4});  // extended pixel aspect
  f.insert(f.end(), {{16, 8}, {15, 8}});
  f.push_back({vbv ? 1u : 0u, 1});  // vol_control_parameters
  if (vbv) f.insert(f.end(), {{1, 2}, {0, 1}, {1, 1}, {0x7FFF, 32}, {0x7FFF, 32}, {0x7FFF, 15}});
  f.insert(f.end(), {{0, 2}, {1, 1}, {25, 16}, {1, 1}, {fixedRate ? 1u : 0u, 1}});
  // Five bits because the rate above is 25: increments 0 to 24 need five. Another rate may need
  // another width here.
  if (fixedRate) f.push_back({1, 5});
  f.insert(f.end(), {{1, 1}, {320, 13}, {1, 1}, {240, 13}, {1, 1}, {interlaced ? 1u : 0u, 1}});
  // With the marker bit before it, these ones enclose the flag: a reader one bit off either way
  // sees 1 and calls a progressive layer interlaced.
  f.push_back({0xFF, 8});  // what follows
  return Bits(f);
}

struct StreamCase {
  const char* name;
  AVCodecID codec;
  AVFieldOrder order;
  std::vector<std::uint8_t> extradata;
  // False also covers streams that do not tell.
  bool progressive;
};

// What the container says comes first: a progressive layer marked bottom first still counts as not
// progressive.
TEST(DeclaredProgressive, ByTheContainerTheCodecOrItsLayerHeader) {
  std::vector<std::uint8_t> truncated = Layer(false, false, false, false);
  // The flag is the 82nd bit after the start code. Nine bytes keep 40 bits, so the header ends
  // inside the 16-bit rate.
  truncated.resize(9);
  const StreamCase cases[] = {
      {"H.264 said progressive", AV_CODEC_ID_H264, AV_FIELD_PROGRESSIVE, {}, true},
      {"MPEG-2 top field first", AV_CODEC_ID_MPEG2VIDEO, AV_FIELD_TT, {}, false},
      {"MPEG-2 unsaid", AV_CODEC_ID_MPEG2VIDEO, AV_FIELD_UNKNOWN, {}, false},
      {"MPEG-1 has no fields", AV_CODEC_ID_MPEG1VIDEO, AV_FIELD_UNKNOWN, {}, true},
      {"MPEG-4 progressive layer", AV_CODEC_ID_MPEG4, AV_FIELD_UNKNOWN,
       Layer(false, false, false, false), true},
      {"MPEG-4 interlaced layer", AV_CODEC_ID_MPEG4, AV_FIELD_UNKNOWN,
       Layer(true, false, false, false), false},
      {"MPEG-4 with every optional field", AV_CODEC_ID_MPEG4, AV_FIELD_UNKNOWN,
       Layer(false, true, true, true), true},
      {"MPEG-4 interlaced, every optional field", AV_CODEC_ID_MPEG4, AV_FIELD_UNKNOWN,
       Layer(true, true, true, true), false},
      {"MPEG-4 header cut short", AV_CODEC_ID_MPEG4, AV_FIELD_UNKNOWN, truncated, false},
      {"MPEG-4 without a layer header", AV_CODEC_ID_MPEG4, AV_FIELD_UNKNOWN, {}, false},
      {"MPEG-4 said bottom first", AV_CODEC_ID_MPEG4, AV_FIELD_BB,
       Layer(false, false, false, false), false},
  };
  for (const StreamCase& c : cases) {
    AVCodecParameters stream{};
    stream.codec_id = c.codec;
    stream.field_order = c.order;
    // The cases are const and FFmpeg's extradata pointer is not, so each call gets a copy, which
    // has to outlive it.
    std::vector<std::uint8_t> extradata = c.extradata;
    stream.extradata = extradata.empty() ? nullptr : extradata.data();
    stream.extradata_size = static_cast<int>(extradata.size());
    EXPECT_EQ(DeclaredProgressive(stream), c.progressive) << c.name;
  }
}

}  // namespace
}  // namespace qrf::ffmpeg
