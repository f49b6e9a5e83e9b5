// Black borders: each picture measured alone, the crop the lit ones agree
// on, and the graph finding them in made letterboxed, pillarboxed and
// darkly opening clips.
#include "decoding/borders/border_detection.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/picture_turn.h"
#include "decoding/decoding_graph.h"
#include "support/media_clips.h"

namespace qrf {

void PrintTo(const PictureBorders& b, std::ostream* os) {
  *os << "{" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << "}";
}

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

using Rgb = std::array<std::uint8_t, 3>;

// A kWidth x kHeight picture of `fill` inside `borders`, black outside.
struct PaintedPicture {
  PictureBorders borders;
  Rgb fill{128, 128, 128};
  // Lit pixels strewn over the bars: one in every `speckEvery` of each row.
  int speckEvery = 0;
};

std::vector<std::uint8_t> Paint(const PaintedPicture& p) {
  std::vector<std::uint8_t> rgb(kWidth * kHeight * 3, 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = x >= p.borders.left && x < kWidth - p.borders.right &&
                          y >= p.borders.top && y < kHeight - p.borders.bottom;
      const bool speck = !inside && p.speckEvery > 0 && (x + y) % p.speckEvery == 0;
      const Rgb colour = inside ? p.fill : speck ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
      std::copy(colour.begin(), colour.end(), rgb.begin() + (y * kWidth + x) * 3);
    }
  }
  return rgb;
}

struct MeasureCase {
  const char* name;
  PaintedPicture picture;
  BorderMeasure expected;
};

class MeasureBordersTest : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureBordersTest, FindsTheBlackEdgesOfOnePicture) {
  const MeasureCase& c = GetParam();
  const std::vector<std::uint8_t> rgb = Paint(c.picture);
  const BorderMeasure measure = MeasureBorders(rgb.data(), kWidth * 3, kWidth, kHeight);
  EXPECT_EQ(measure.lit, c.expected.lit);
  EXPECT_EQ(measure.borders, c.expected.borders);
}

const MeasureCase kMeasureCases[] = {
    {"letterbox", {{0, 6, 0, 6}}, {true, {0, 6, 0, 6}}},
    {"pillarbox", {{8, 0, 8, 0}}, {true, {8, 0, 8, 0}}},
    {"no_bars", {{0, 0, 0, 0}}, {true, {0, 0, 0, 0}}},
    // Coding noise: a speck in every 80 pixels of a bar does not end it.
    {"specks_in_bars", {{0, 6, 0, 6}, {128, 128, 128}, 80}, {true, {0, 6, 0, 6}}},
    // Dark in brightness, not black: a deep blue or red edge is picture.
    {"deep_blue_is_picture", {{0, 0, 0, 0}, {0, 0, 160}}, {true, {0, 0, 0, 0}}},
    {"deep_red_is_picture", {{0, 0, 0, 0}, {90, 0, 0}}, {true, {0, 0, 0, 0}}},
    // Nearly black throughout: too dark to judge, whatever it shows.
    {"dark_scene", {{0, 0, 0, 0}, {40, 40, 40}}, {false, {0, 0, 0, 0}}},
    {"black", {{0, 0, 0, 0}, {0, 0, 0}}, {false, {kWidth, kHeight, kWidth, kHeight}}},
};

INSTANTIATE_TEST_SUITE_P(Pictures, MeasureBordersTest, ::testing::ValuesIn(kMeasureCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

struct AgreementCase {
  const char* name;
  std::vector<BorderMeasure> measures;
  PictureBorders expected;
};

class AgreedBordersTest : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(AgreedBordersTest, CutsOnlyWhatEveryLitPictureShowsBlack) {
  const AgreementCase& c = GetParam();
  EXPECT_EQ(AgreedBorders(c.measures, 640, 480), c.expected);
}

const AgreementCase kAgreementCases[] = {
    {"letterbox", {{true, {0, 60, 0, 60}}, {true, {0, 60, 0, 60}}}, {0, 60, 0, 60}},
    // A scene with dark edges shows more; the least is the bars.
    {"least_of_lit", {{true, {0, 120, 0, 100}}, {true, {0, 60, 0, 62}}}, {0, 60, 0, 62}},
    // One lit picture without bars on a side leaves that side whole.
    {"one_picture_without", {{true, {0, 60, 0, 60}}, {true, {0, 0, 0, 60}}}, {}},
    // A fade's or a night's dark pictures are not asked.
    {"dark_pictures_ignored",
     {{false, {200, 200, 200, 200}}, {true, {80, 0, 80, 0}}, {false, {0, 0, 0, 0}}},
     {80, 0, 80, 0}},
    {"nothing_lit", {{false, {0, 60, 0, 60}}}, {}},
    {"no_pictures", {}, {}},
    // A dark edge on one side, or of quite unlike size, is picture.
    {"one_side_only", {{true, {0, 60, 0, 0}}}, {}},
    {"unlike_sides", {{true, {0, 100, 0, 40}}}, {}},
    // Keeps at least half the picture each way.
    {"over_half", {{true, {170, 0, 170, 0}}}, {}},
    {"half_kept", {{true, {160, 0, 160, 0}}}, {160, 0, 160, 0}},
    {"odd_rounded_down", {{true, {0, 59, 0, 61}}}, {0, 58, 0, 60}},
    {"both_axes", {{true, {40, 30, 42, 30}}}, {40, 30, 42, 30}},
};

INSTANTIATE_TEST_SUITE_P(Measures, AgreedBordersTest, ::testing::ValuesIn(kAgreementCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(TurnedBorders, EveryTurnMapsTheSidesAndBack) {
  const PictureBorders stored{1, 2, 3, 4};
  for (const bool turned : {false, true}) {
    for (const bool reverseColumns : {false, true}) {
      for (const bool reverseRows : {false, true}) {
        const PictureTurn turn{turned, reverseColumns, reverseRows};
        EXPECT_EQ(UnturnedBorders(turn, TurnedBorders(turn, stored)), stored)
            << turned << reverseColumns << reverseRows;
      }
    }
  }
  // A phone's quarter turn clockwise: the shown picture's top row is the
  // stored left column, read from the bottom up.
  EXPECT_EQ(TurnedBorders({true, false, true}, stored), (PictureBorders{4, 1, 2, 3}));
  EXPECT_EQ(TurnedBorders({false, true, false}, stored), (PictureBorders{3, 2, 1, 4}));
}

struct ClipCase {
  const char* clip;
  PictureBorders expected;  // in the pixels as shown
};

class FoundBorders : public ::testing::TestWithParam<ClipCase> {};

TEST_P(FoundBorders, FromKeyPicturesOverTheWholeClip) {
  const ClipCase& c = GetParam();
  ResultCode status = kFail;
  const std::unique_ptr<DecodingGraph> graph =
      RenderSourceFile(testing::MediaPath(c.clip), false, &status);
  ASSERT_TRUE(graph) << status;
  const std::int64_t length = graph->Duration().value_or(0);
  ASSERT_GT(length, 0);
  EXPECT_EQ(graph->FindBorders(0, length), c.expected);
  // The run goes on: a range set afterwards still delivers its pictures.
  EXPECT_EQ(graph->SetPositions(0, 1), kOk);
}

const ClipCase kClipCases[] = {
    {"letterbox_4x3.mp4", {0, 30, 0, 30}},
    {"pillarbox_16x9.mp4", {40, 0, 40, 0}},
    // Its dark first pictures show larger bars, or none they can be judged by.
    {"letterbox_fade.mp4", {0, 30, 0, 30}},
    {"dark_opening.mp4", {}},
    {"clip.mp4", {}},
    {"size_1080x144.mkv", {}},
    {"dvd_16x9.vob", {}},
    {"portrait.mp4", {}},
    {"audio_only.mp3", {}},
};

INSTANTIATE_TEST_SUITE_P(Clips, FoundBorders, ::testing::ValuesIn(kClipCases),
                         [](const auto& instance) {
                           return testing::ClipTestName(instance.param.clip);
                         });

}  // namespace
}  // namespace qrf
