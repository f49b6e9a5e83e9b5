// Pictures as a player presents them: the decoded size in displayed pixels
// (pixel aspect and display matrix) as the job's geometry sees it, the
// display matrix's turns applied to the samples, and the colour matrices
// and ranges of the B,G,R conversion.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "decoding/conversion/ffmpeg_sample_conversion.h"
#include "decoding/ffmpeg_handles.h"
#include "decoding/source/ffmpeg_source.h"
#include "pictures/image_geometry.h"
#include "qrf/support/picture_fixtures.h"

namespace qrf {
namespace {

using ffmpeg::PictureConverter;

// A display matrix as FFmpeg makes them: a clockwise turn, then mirrors.
PictureTurn TurnFor(double clockwiseDegrees, bool mirrorLeftRight = false,
                    bool flipTopBottom = false) {
  std::int32_t matrix[9];
  av_display_rotation_set(matrix, clockwiseDegrees);
  av_display_matrix_flip(matrix, mirrorLeftRight ? 1 : 0, flipTopBottom ? 1 : 0);
  return ffmpeg::TurnOf(matrix);
}

// --- the job's sizes in displayed pixels -----------------------------------

// A stored picture: its size, pixel aspect and display matrix's turn
// (clockwise).
struct Stored {
  int width, height;
  AVRational pixelAspect;
  double turnDegrees;
};

struct DisplayedCase {
  const char* what;
  Stored stored;
  int rotation;  // the user's
  bool fitWhole;
  int targetWidth, targetHeight;
  // source, crop and output width and height
  std::array<std::int32_t, 6> sizes;
};

class DisplayedGeometry : public ::testing::TestWithParam<DisplayedCase> {};

TEST_P(DisplayedGeometry, SizesFollowThePictureAsShown) {
  const DisplayedCase& c = GetParam();
  const PictureConverter converter(ffmpeg::DisplayedWidth(c.stored.width, c.stored.pixelAspect),
                                   c.stored.height, TurnFor(c.stored.turnDegrees));
  const PictureFormat shown = converter.Format();
  const FrameGeometry g = testing::GeometryFor(shown.width, shown.height, c.rotation, c.fitWhole,
                                               c.targetWidth, c.targetHeight);
  EXPECT_EQ((std::array{g.sourceWidth, g.sourceHeight, g.cropWidth, g.cropHeight, g.outputWidth,
                        g.outputHeight}),
            c.sizes);
}

constexpr AVRational kWideDvd{64, 45};
constexpr AVRational kNtscPixels{8, 9};
constexpr Stored kSquare{320, 240, {1, 1}, 0};
constexpr Stored kUnknownAspect{320, 240, {0, 1}, 0};
constexpr Stored kAbsurdAspect{320, 240, {9, 1}, 0};
constexpr Stored kDvd{720, 576, kWideDvd, 0};
constexpr Stored kNtsc{720, 480, kNtscPixels, 0};
constexpr Stored kPhone{640, 360, {1, 1}, 90};  // as phones record portrait
constexpr Stored kAnticlockwise{640, 360, {1, 1}, -90};
constexpr Stored kUpsideDown{640, 360, {1, 1}, 180};
constexpr Stored kDvdTurned{720, 576, kWideDvd, 90};

const DisplayedCase kDisplayedCases[] = {
    // Square pixels, unturned: the sizes of the stored picture, as ever.
    {"whole", kSquare, 0, true, 96, 64, {320, 240, 320, 240, 85, 64}},
    {"screen", kSquare, 0, false, 96, 64, {320, 240, 320, 213, 96, 64}},
    {"left", kSquare, 1, true, 96, 64, {240, 320, 240, 320, 48, 64}},
    {"unknown aspect", kUnknownAspect, 0, true, 96, 64, {320, 240, 320, 240, 85, 64}},
    {"absurd aspect", kAbsurdAspect, 0, true, 96, 64, {320, 240, 320, 240, 85, 64}},
    // Widescreen DVD: 1024 x 576 as shown.
    {"dvd whole", kDvd, 0, true, 320, 240, {1024, 576, 1024, 576, 320, 180}},
    {"dvd screen", kDvd, 0, false, 320, 240, {1024, 576, 768, 576, 320, 240}},
    {"dvd right", kDvd, 3, true, 96, 64, {576, 1024, 576, 1024, 36, 64}},
    // NTSC 4:3: 640 x 480 as shown.
    {"ntsc whole", kNtsc, 0, true, 320, 240, {640, 480, 640, 480, 320, 240}},
    {"ntsc screen", kNtsc, 0, false, 96, 64, {640, 480, 640, 426, 96, 64}},
    // A phone's 640 x 360 turned a quarter is 360 x 640 upright, which the
    // user's rotation then turns.
    {"portrait whole", kPhone, 0, true, 320, 240, {360, 640, 360, 640, 135, 240}},
    {"anticlockwise", kAnticlockwise, 0, true, 320, 240, {360, 640, 360, 640, 135, 240}},
    {"portrait left", kPhone, 1, true, 320, 240, {640, 360, 640, 360, 320, 180}},
    {"portrait screen", kPhone, 0, false, 96, 64, {360, 640, 360, 240, 96, 64}},
    {"upside down", kUpsideDown, 0, true, 320, 240, {640, 360, 640, 360, 320, 180}},
    // The pixel aspect stretches the stored rows, which the turn makes columns.
    {"dvd turned", kDvdTurned, 0, true, 320, 240, {576, 1024, 576, 1024, 135, 240}},
};

INSTANTIATE_TEST_SUITE_P(Sources, DisplayedGeometry, ::testing::ValuesIn(kDisplayedCases),
                         [](const auto& instance) {
                           std::string name = instance.param.what;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

TEST(DisplayedWidth, RoundsToWholePixels) {
  EXPECT_EQ(ffmpeg::DisplayedWidth(720, kWideDvd), 1024);
  EXPECT_EQ(ffmpeg::DisplayedWidth(720, kNtscPixels), 640);
  EXPECT_EQ(ffmpeg::DisplayedWidth(352, AVRational{12, 11}), 384);
  EXPECT_EQ(ffmpeg::DisplayedWidth(321, AVRational{3, 2}), 482);  // 481.5
  EXPECT_EQ(ffmpeg::DisplayedWidth(1, AVRational{1, 4}), 1);      // never below one pixel
  EXPECT_EQ(ffmpeg::DisplayedWidth(320, AVRational{1, 0}), 320);
  EXPECT_EQ(ffmpeg::DisplayedWidth(320, AVRational{-4, 3}), 320);
  EXPECT_EQ(ffmpeg::DisplayedWidth(320, AVRational{1, 5}), 320);
}

// --- the display matrix's turns on the samples ------------------------------

// Stored 3 x 2:  A B C
//                D E F
// Each case lists the shown picture's rows top-down.
struct TurnCase {
  const char* what;
  double clockwiseDegrees;
  bool mirrorLeftRight;
  bool flipTopBottom;
  std::vector<std::string> shown;
};

constexpr int kLetterBase = 'A';

// Every letter its own colour.
std::uint8_t Channel(char letter, int channel) {
  return static_cast<std::uint8_t>(20 + 30 * (letter - kLetterBase) + 7 * channel);
}

TEST(DisplayMatrix, TurnsTheSamplesAsAPlayerShowsThem) {
  const TurnCase cases[] = {
      {"none", 0, false, false, {"ABC", "DEF"}},
      {"clockwise, as phones record", 90, false, false, {"DA", "EB", "FC"}},
      {"anticlockwise", -90, false, false, {"CF", "BE", "AD"}},
      {"half", 180, false, false, {"FED", "CBA"}},
      {"mirrored", 0, true, false, {"CBA", "FED"}},
      {"flipped", 0, false, true, {"DEF", "ABC"}},
      {"clockwise, mirrored", 90, true, false, {"AD", "BE", "CF"}},
      {"anticlockwise, mirrored", -90, true, false, {"FC", "EB", "DA"}},
      // Between quarters a turn goes to the nearest one.
      {"a little", 30, false, false, {"ABC", "DEF"}},
      {"nearly a quarter", 80, false, false, {"DA", "EB", "FC"}},
  };
  ffmpeg::FramePtr frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_RGB24;
  frame->width = 3;
  frame->height = 2;
  ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
  const char* stored[] = {"ABC", "DEF"};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        frame->data[0][y * frame->linesize[0] + 3 * x + channel] = Channel(stored[y][x], channel);
      }
    }
  }
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.what);
    PictureConverter converter(3, 2,
                               TurnFor(c.clockwiseDegrees, c.mirrorLeftRight, c.flipTopBottom));
    const PictureFormat shown = converter.Format();
    const int rows = static_cast<int>(c.shown.size());
    const int columns = static_cast<int>(c.shown[0].size());
    ASSERT_EQ(shown.width, columns);
    ASSERT_EQ(shown.height, rows);
    std::vector<std::uint8_t> sample;
    ASSERT_TRUE(converter.Convert(*frame, &sample));
    const std::size_t stride = (static_cast<std::size_t>(columns) * 3 + 3) & ~std::size_t{3};
    ASSERT_EQ(sample.size(), stride * rows);
    for (int y = 0; y < rows; ++y) {
      // The sample's rows are bottom-up, B,G,R.
      const std::uint8_t* row = sample.data() + stride * (rows - 1 - y);
      std::string letters;
      for (int x = 0; x < columns; ++x) {
        char found = '?';
        for (char letter : std::string("ABCDEF")) {
          if (row[3 * x] == Channel(letter, 2) && row[3 * x + 1] == Channel(letter, 1) &&
              row[3 * x + 2] == Channel(letter, 0)) {
            found = letter;
          }
        }
        letters += found;
      }
      EXPECT_EQ(letters, c.shown[y]) << "row " << y;
    }
  }
}

// --- colour matrices and ranges ---------------------------------------------

struct Rgb {
  double r, g, b;
};

struct Matrix {
  double kr, kb;
};
constexpr Matrix kBt601{0.299, 0.114};
constexpr Matrix kBt709{0.2126, 0.0722};
constexpr Matrix kBt2020{0.2627, 0.0593};
constexpr Matrix kSmpte240{0.212, 0.087};
constexpr Matrix kFcc{0.30, 0.11};

struct ColourCase {
  const char* what;
  AVPixelFormat format;
  int width, height;
  AVColorSpace tag;
  AVColorRange range;
  Matrix coded;    // how the picture was made
  bool codedFull;  // in full range
};

// A picture of one colour, coded with the given matrix and range.
ffmpeg::FramePtr CodedFrame(const ColourCase& c, Rgb colour) {
  ffmpeg::FramePtr frame(av_frame_alloc());
  frame->format = c.format;
  frame->width = c.width;
  frame->height = c.height;
  frame->colorspace = c.tag;
  frame->color_range = c.range;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  const double kr = c.coded.kr, kb = c.coded.kb;
  const double y = kr * colour.r + (1 - kr - kb) * colour.g + kb * colour.b;
  const double cb = (colour.b - y) / (2 * (1 - kb));
  const double cr = (colour.r - y) / (2 * (1 - kr));
  const double luma = c.codedFull ? y : 16 + y * 219 / 255;
  const double chroma = c.codedFull ? 255.0 / 255 : 224.0 / 255;
  const double planes[3] = {luma, 128 + cb * chroma, 128 + cr * chroma};
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? c.height : (c.height + 1) / 2;
    for (int row = 0; row < rows; ++row) {
      std::memset(frame->data[plane] + row * frame->linesize[plane],
                  static_cast<int>(std::lround(planes[plane])), frame->linesize[plane]);
    }
  }
  return frame;
}

TEST(ColourConversion, FollowsTheFramesMatrixAndRange) {
  const ColourCase cases[] = {
      {"untagged SD", AV_PIX_FMT_YUV420P, 320, 240, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED,
       kBt601, false},
      {"untagged PAL size", AV_PIX_FMT_YUV420P, 720, 576, AVCOL_SPC_UNSPECIFIED,
       AVCOL_RANGE_UNSPECIFIED, kBt601, false},
      {"untagged HD", AV_PIX_FMT_YUV420P, 1280, 720, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED,
       kBt709, false},
      {"untagged, taller than PAL", AV_PIX_FMT_YUV420P, 720, 578, AVCOL_SPC_UNSPECIFIED,
       AVCOL_RANGE_UNSPECIFIED, kBt709, false},
      {"BT.601 HD", AV_PIX_FMT_YUV420P, 1280, 720, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, kBt601,
       false},
      {"BT.470 BG", AV_PIX_FMT_YUV420P, 320, 240, AVCOL_SPC_BT470BG, AVCOL_RANGE_MPEG, kBt601,
       false},
      {"BT.709 SD", AV_PIX_FMT_YUV420P, 320, 240, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, kBt709, false},
      {"BT.2020", AV_PIX_FMT_YUV420P, 320, 240, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, kBt2020,
       false},
      {"SMPTE 240M", AV_PIX_FMT_YUV420P, 320, 240, AVCOL_SPC_SMPTE240M, AVCOL_RANGE_MPEG, kSmpte240,
       false},
      {"FCC", AV_PIX_FMT_YUV420P, 320, 240, AVCOL_SPC_FCC, AVCOL_RANGE_MPEG, kFcc, false},
      {"JPEG format", AV_PIX_FMT_YUVJ420P, 320, 240, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED,
       kBt601, true},
      {"full range", AV_PIX_FMT_YUV420P, 320, 240, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_JPEG, kBt601,
       true},
      {"full range BT.709 HD", AV_PIX_FMT_YUV420P, 1920, 1080, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG,
       kBt709, true},
  };
  const Rgb colours[] = {{0, 200, 0}, {200, 100, 50}, {40, 60, 220}};
  for (const ColourCase& c : cases) {
    PictureConverter converter(c.width, c.height);
    for (const Rgb& colour : colours) {
      SCOPED_TRACE(std::string(c.what) + ", colour " + std::to_string(colour.r) + " " +
                   std::to_string(colour.g) + " " + std::to_string(colour.b));
      ffmpeg::FramePtr frame = CodedFrame(c, colour);
      ASSERT_TRUE(frame);
      std::vector<std::uint8_t> sample;
      ASSERT_TRUE(converter.Convert(*frame, &sample));
      const std::size_t middle = (static_cast<std::size_t>(c.width) * 3 + 3) / 4 * 4 *
                                     static_cast<std::size_t>(c.height / 2) +
                                 static_cast<std::size_t>(c.width / 2) * 3;
      EXPECT_NEAR(sample[middle + 2], colour.r, 3);
      EXPECT_NEAR(sample[middle + 1], colour.g, 3);
      EXPECT_NEAR(sample[middle], colour.b, 3);
    }
  }
}

// --- interlaced pictures ------------------------------------------------------

// The field a picture made at the slot's time shows, by how the frame and
// its stream are flagged; both fields of a progressive frame.
enum class FieldShown { Top, Bottom, Both };

const struct FieldOrderCase {
  const char* what;
  bool interlacedFrame;
  bool topFieldFirst;
  bool interlacedStream;
  bool laterField;
  FieldShown shown;
} kFieldOrders[] = {
    {"progressive", false, false, false, false, FieldShown::Both},
    {"top field first", true, true, false, false, FieldShown::Top},
    {"top field first, its second half", true, true, false, true, FieldShown::Bottom},
    {"bottom field first", true, false, false, false, FieldShown::Bottom},
    {"bottom field first, its second half", true, false, false, true, FieldShown::Top},
    {"a frame of an interlaced stream", false, false, true, false, FieldShown::Top},
};

// A size x size 4:2:0 grey frame flagged as the case says, its luma
// luma(x, y).
template <typename Luma>
ffmpeg::FramePtr FieldFrame(int size, const FieldOrderCase& c, Luma luma) {
  ffmpeg::FramePtr frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = size;
  frame->height = size;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      frame->data[0][y * frame->linesize[0] + x] = static_cast<std::uint8_t>(luma(x, y));
    }
  }
  for (int plane : {1, 2}) {
    for (int y = 0; y < size / 2; ++y) {
      std::memset(frame->data[plane] + y * frame->linesize[plane], 128,
                  static_cast<std::size_t>(size / 2));
    }
  }
  frame->interlaced_frame = c.interlacedFrame ? 1 : 0;
  frame->top_field_first = c.topFieldFirst ? 1 : 0;
  return frame;
}

// Rows alternate between the two fields' levels, as a still frame of
// sideways motion combs: made no taller than a field, an interlaced picture
// is that one field, the one shown at the slot's time, and a progressive
// one has both.
TEST(FieldPictures, AnInterlacedFrameGivesTheFieldShown) {
  constexpr int kTopLevel = 200;    // luma of the even rows
  constexpr int kBottomLevel = 50;  // of the odd rows
  constexpr int kTopGrey = 214;     // as B,G,R: (200 - 16) * 255 / 219
  constexpr int kBottomGrey = 40;   // (50 - 16) * 255 / 219
  for (const FieldOrderCase& c : kFieldOrders) {
    SCOPED_TRACE(c.what);
    ffmpeg::FramePtr frame =
        FieldFrame(64, c, [](int, int y) { return y % 2 ? kBottomLevel : kTopLevel; });
    ASSERT_TRUE(frame);
    PictureConverter converter(64, 64, {}, c.interlacedStream);
    PictureRequest request{64, 64, 32, 32, ScaleFilter::Linear, c.laterField};
    std::vector<std::uint8_t> picture;
    ASSERT_TRUE(converter.Render(*frame, request, &picture));
    ASSERT_EQ(picture.size(), 32u * 3 * 32);
    for (std::size_t i = 0; i < picture.size(); ++i) {
      if (c.shown == FieldShown::Both) {
        ASSERT_GT(picture[i], kBottomGrey + 40) << "byte " << i;
        ASSERT_LT(picture[i], kTopGrey - 40) << "byte " << i;
      } else {
        ASSERT_NEAR(picture[i], c.shown == FieldShown::Top ? kTopGrey : kBottomGrey, 3)
            << "byte " << i;
      }
    }
  }
}

// Two pictures woven into one frame, one in each field: an edge that moved
// sideways between them, and fine rows that stayed. Made taller than a
// field, the picture comes from the field shown at the slot's time with
// every one of that field's rows kept and the other field's rows filled in
// from it, never woven; a progressive frame is passed as it is.
TEST(FieldPictures, TallerThanAFieldIsDeinterlacedFromTheFieldShown) {
  constexpr int kSize = 64;
  constexpr int kBright = 200;  // luma
  constexpr int kDark = 50;
  constexpr int kBrightGrey = 214;  // as B,G,R: (200 - 16) * 255 / 219
  constexpr int kDarkGrey = 40;
  // Left of the first edge both pictures are bright; the edge moved from
  // here in the top field's picture...
  constexpr int kTopEdge = 24;
  // ...to here in the bottom field's; from here on both have fine rows,
  // bright and dark field row by field row.
  constexpr int kBottomEdge = 40;
  constexpr int kMoved = 32;  // a column between the two edges
  constexpr int kFine = 56;   // a column of the fine rows
  // The level of a field's picture at a column and field row.
  const auto level = [](bool bottomField, int x, int fieldRow) {
    if (x < kTopEdge) return kBright;
    if (x < kBottomEdge) return bottomField ? kBright : kDark;
    return fieldRow % 2 ? kDark : kBright;
  };
  const auto woven = [&](int x, int y) { return level(y % 2 != 0, x, y / 2); };
  const auto grey = [](int luma) { return luma == kBright ? kBrightGrey : kDarkGrey; };
  for (const FieldOrderCase& c : kFieldOrders) {
    SCOPED_TRACE(c.what);
    // A flat picture first, as a stream has one before, due at the other
    // field: nothing of it, nor of that field, may come out with the next.
    ffmpeg::FramePtr earlier = FieldFrame(kSize, c, [](int, int) { return 128; });
    ffmpeg::FramePtr frame = FieldFrame(kSize, c, woven);
    ASSERT_TRUE(earlier && frame);
    PictureConverter converter(kSize, kSize, {}, c.interlacedStream);
    // A field has kSize / 2 rows; the output has twice as many.
    const PictureRequest request{kSize, kSize, kSize, kSize, ScaleFilter::Lanczos3, c.laterField};
    std::vector<std::uint8_t> picture;
    PictureRequest earlierRequest = request;
    earlierRequest.laterField = !c.laterField;
    ASSERT_TRUE(converter.Render(*earlier, earlierRequest, &picture));
    ASSERT_TRUE(converter.Render(*frame, request, &picture));
    ASSERT_EQ(picture.size(), std::size_t{kSize} * kSize * 3);
    // The sample's rows run bottom-up.
    const auto at = [&](int x, int y) { return picture[((kSize - 1 - y) * kSize + x) * 3 + 1]; };
    for (int y = 0; y < kSize; ++y) {
      SCOPED_TRACE("row " + std::to_string(y));
      if (c.shown == FieldShown::Both) {
        EXPECT_NEAR(at(kMoved, y), grey(woven(kMoved, y)), 3);
        EXPECT_NEAR(at(kFine, y), grey(woven(kFine, y)), 3);
        continue;
      }
      const bool bottom = c.shown == FieldShown::Bottom;
      // No comb: every row shows the moved edge where the field shown has
      // it, the other field's rows as much as its own.
      EXPECT_NEAR(at(kMoved, y), grey(level(bottom, kMoved, 0)), 3);
      // The field's own rows come out as they are, not scaled up from half
      // as many.
      if ((y % 2 != 0) == bottom) {
        EXPECT_NEAR(at(kFine, y), grey(level(bottom, kFine, y / 2)), 3);
      }
    }
  }
}

}  // namespace
}  // namespace qrf
