#include "pictures/image_geometry.h"

#include <IL/ilu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "pictures/image_library.h"
#include "platform/bitmap.h"
#include "qrf/support/picture_fixtures.h"

namespace qrf {
namespace {

using testing::Bgr;
using testing::ImageSize;
using testing::MakeDecodedPicture;
using testing::NumberedPixel;
using testing::TransformDecodedFrame;
using testing::ViewerPixel;

class ImageGeometryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitImageLibrary(); }
  static void TearDownTestSuite() { ShutImageLibrary(); }

  void SetUp() override { params_.fitWhole = 1; }

  // The job's geometry for a decoded picture.
  void UseGeometry(int width, int height, int targetWidth, int targetHeight) {
    params_.targetWidth = targetWidth;
    params_.targetHeight = targetHeight;
    geometry_ = ComputeFrameGeometry(width, height, params_);
  }

  void Transform(const std::vector<std::uint8_t>& decoded) {
    std::lock_guard lock(ImageLock());
    TransformDecodedFrame(decoded, geometry_, PictureTransformFor(params_));
  }

  // The job's block, as plain values: nothing here reads the library's copy.
  TranscodeParams params_{};
  FrameGeometry geometry_;
  PictureScratch scratch_;
};

struct GeometryCase {
  int width, height, rotation;
  bool fitWhole;
  int targetWidth, targetHeight;
  int sourceWidth, sourceHeight, cropWidth, cropHeight, outputWidth, outputHeight;
};

class ComputeFrameGeometryTest : public ImageGeometryTest,
                                 public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(ComputeFrameGeometryTest, SetsTheSizes) {
  const GeometryCase& c = GetParam();
  const FrameGeometry g = testing::GeometryFor(c.width, c.height, c.rotation, c.fitWhole,
                                               c.targetWidth, c.targetHeight);
  EXPECT_EQ(g.sourceWidth, c.sourceWidth);
  EXPECT_EQ(g.sourceHeight, c.sourceHeight);
  EXPECT_EQ(g.cropWidth, c.cropWidth);
  EXPECT_EQ(g.cropHeight, c.cropHeight);
  EXPECT_EQ(g.outputWidth, c.outputWidth);
  EXPECT_EQ(g.outputHeight, c.outputHeight);
  EXPECT_EQ(g.paddedHeight, (c.outputHeight + 15) / 16 * 16);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ComputeFrameGeometryTest,
    ::testing::Values(
        // 320 x 240 into 96 x 64: the whole picture shrinks the box to its
        // aspect; filling the box cuts a centred 320 x 213.
        GeometryCase{320, 240, 0, true, 96, 64, 320, 240, 320, 240, 85, 64},
        GeometryCase{320, 240, 0, false, 96, 64, 320, 240, 320, 213, 96, 64},
        GeometryCase{320, 240, 2, true, 96, 64, 320, 240, 320, 240, 85, 64},
        // A quarter turn makes it a 240 x 320 source before any size is worked out.
        GeometryCase{320, 240, 1, true, 96, 64, 240, 320, 240, 320, 48, 64},
        GeometryCase{320, 240, 3, true, 96, 64, 240, 320, 240, 320, 48, 64},
        GeometryCase{320, 240, 1, false, 96, 64, 240, 320, 240, 160, 96, 64},
        GeometryCase{320, 240, 3, false, 96, 64, 240, 320, 240, 160, 96, 64},
        // Never enlarged.
        GeometryCase{80, 48, 0, true, 96, 64, 80, 48, 80, 48, 80, 48},
        GeometryCase{80, 48, 0, false, 96, 64, 80, 48, 80, 48, 80, 48},
        // Exactly the target's aspect: the target, nothing cut.
        GeometryCase{192, 128, 0, true, 96, 64, 192, 128, 192, 128, 96, 64},
        // Sizes that would round to nothing keep one pixel.
        GeometryCase{10000, 2, 0, true, 96, 64, 10000, 2, 10000, 2, 96, 1},
        GeometryCase{320, 240, 0, true, 0, -5, 320, 240, 320, 240, 1, 1}));

// The decoder makes the small picture before the job turns it, so the
// region and size it is asked for are the job's turned back.
TEST_F(ImageGeometryTest, RequestIsTheRegionAndOutputOfTheUnturnedPicture) {
  params_.rotation = 1;
  UseGeometry(33, 10, 96, 64);  // turned: 10 x 33, all of it kept
  PictureRequest request = PictureRequestFor(geometry_, 1, ScaleFilter::BSpline);
  EXPECT_EQ((std::array{request.regionWidth, request.regionHeight, request.width, request.height}),
            (std::array{33, 10, 33, 10}));
  EXPECT_EQ(request.filter, ScaleFilter::BSpline);
  EXPECT_EQ(RequestedPictureBytes(request), 100u * 10);  // 99 bytes a row, padded to 100

  params_.rotation = 3;
  params_.fitWhole = 0;
  UseGeometry(240, 320, 96, 64);  // turned: 320 x 240, cut to 320 x 213
  request = PictureRequestFor(geometry_, 3, ScaleFilter::Linear);
  EXPECT_EQ((std::array{request.regionWidth, request.regionHeight, request.width, request.height}),
            (std::array{213, 320, 64, 96}));
  EXPECT_EQ(RequestedPictureBytes(request), 192u * 96);
}

// Rows below the picture mirror its bottom rows: the first padding row
// repeats the last picture row.
int ExpectedSourceRow(int outputRow, int outputHeight) {
  return outputRow < outputHeight ? outputRow : 2 * outputHeight - 1 - outputRow;
}

class PaddingTest : public ImageGeometryTest, public ::testing::WithParamInterface<int> {};

TEST_P(PaddingTest, PictureOnTopAndMirroredRowsBelow) {
  const int height = GetParam();
  const int padded = (height + 15) / 16 * 16;
  UseGeometry(96, height, 96, 80);
  Transform(MakeDecodedPicture(96, height, NumberedPixel));

  ASSERT_EQ(testing::SizeOf(g_images.frameImage), (ImageSize{96, padded}));
  for (int y = 0; y < padded; ++y) {
    SCOPED_TRACE(y);
    const int from = ExpectedSourceRow(y, height);
    EXPECT_EQ(ViewerPixel(g_images.frameImage, 0, y), NumberedPixel(0, from));
    EXPECT_EQ(ViewerPixel(g_images.frameImage, 95, y), NumberedPixel(95, from));
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, PaddingTest, ::testing::Values(72, 64, 54, 17));

TEST_F(ImageGeometryTest, PictureLowerThanItsPaddingLendsEveryRow) {
  UseGeometry(8, 3, 96, 64);
  Transform(MakeDecodedPicture(8, 3, NumberedPixel));
  ASSERT_EQ(testing::SizeOf(g_images.frameImage), (ImageSize{8, 16}));
  for (int y = 0; y < 6; ++y) {
    EXPECT_EQ(ViewerPixel(g_images.frameImage, 2, y), NumberedPixel(2, ExpectedSourceRow(y, 3)));
  }
}

struct CropCase {
  int width, height, targetWidth, targetHeight;
  int firstColumn, firstRow;  // of the source, as a viewer sees it
};

class CropTest : public ImageGeometryTest, public ::testing::WithParamInterface<CropCase> {};

TEST_P(CropTest, TakesTheCentredRegionAtTheStoredOffset) {
  const CropCase& c = GetParam();
  params_.fitWhole = 0;
  UseGeometry(c.width, c.height, c.targetWidth, c.targetHeight);
  ASSERT_EQ(geometry_.cropWidth, c.targetWidth);  // no scaling blurs the rows
  ASSERT_EQ(geometry_.cropHeight, c.targetHeight);
  Transform(MakeDecodedPicture(c.width, c.height, NumberedPixel));
  EXPECT_EQ(ViewerPixel(g_images.frameImage, 0, 0), NumberedPixel(c.firstColumn, c.firstRow));
  EXPECT_EQ(ViewerPixel(g_images.frameImage, c.targetWidth - 1, c.targetHeight - 1),
            NumberedPixel(c.firstColumn + c.targetWidth - 1, c.firstRow + c.targetHeight - 1));
}

INSTANTIATE_TEST_SUITE_P(Offsets, CropTest,
                         ::testing::Values(
                             // 101 rows cut to 64 from stored row (101 - 64) / 2 = 18 on: 19 rows
                             // stay above the region as a viewer sees it, 18 below.
                             CropCase{96, 101, 96, 64, 0, 19}, CropCase{101, 64, 64, 64, 18, 0}));

int g_hookCalls = 0;
std::uint32_t g_hookImage = 0;
ILenum g_hookFilter = ILU_LINEAR;

void FilterChoosingHook(std::uint32_t image) {
  ++g_hookCalls;
  g_hookImage = image;
  ilBindImage(image);
  iluImageParameter(ILU_FILTER, g_hookFilter);
  ilBindImage(g_images.recordImage);  // the transform binds frameImage again
}

// The hook runs once per picture, before it is made, and the filter it
// leaves in the image library is the one the picture is scaled with.
TEST_F(ImageGeometryTest, FrameHookChoosesTheFilterOfEachPicture) {
  params_.frameHook = FilterChoosingHook;
  UseGeometry(64, 48, 32, 24);
  // Columns alternate black and white: a filter that low-passes greys them,
  // the nearest pixel keeps one of the two.
  const auto decoded = MakeDecodedPicture(64, 48, [](int x, int) {
    return x % 2 ? Bgr{255, 255, 255} : Bgr{};
  });
  const struct {
    ILenum filter;
    bool grey;
  } cases[] = {{ILU_NEAREST, false}, {ILU_SCALE_BOX, true}, {ILU_SCALE_BSPLINE, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    g_hookCalls = 0;
    g_hookFilter = c.filter;
    Transform(decoded);
    Transform(decoded);
    EXPECT_EQ(g_hookCalls, 2);
    EXPECT_EQ(g_hookImage, g_images.frameImage);
    std::lock_guard lock(ImageLock());
    EXPECT_EQ(testing::SizeOf(g_images.frameImage), (ImageSize{32, 32}));  // padded to 16 rows
    const Bgr middle = ViewerPixel(g_images.frameImage, 16, 12);
    EXPECT_EQ(middle.g > 64 && middle.g < 192, c.grey) << int{middle.g};
  }
}

// A 3 x 2 picture as a viewer sees it:
//   A B C
//   D E F
Bgr Letter(char letter) { return {static_cast<std::uint8_t>(letter), 0, 0}; }
Bgr LetterPixel(int x, int y) { return Letter("ABCDEF"[y * 3 + x]); }

struct TurnCase {
  int rotation, mirror;
  const char* rows;  // the result as a viewer sees it, rows separated by '|'
};

std::vector<std::string> SplitRows(const char* rows) {
  std::vector<std::string> out(1);
  for (const char* p = rows; *p; ++p) {
    if (*p == '|') {
      out.emplace_back();
    } else {
      out.back() += *p;
    }
  }
  return out;
}

const TurnCase kTurns[] = {
    {0, 0, "ABC|DEF"},  {1, 0, "CF|BE|AD"},  // "Rotate Left 90": the right edge comes to the top
    {2, 0, "FED|CBA"},                       // "Rotate 180"
    {3, 0, "DA|EB|FC"},                      // "Rotate Right 90": the left edge comes to the top
    {0, 1, "CBA|FED"},                       // left-right mirror
    {0, 2, "DEF|ABC"},                       // top-bottom flip
    {0, 7, "ABC|DEF"},                       // any other mirror value: none
    {1, 1, "FC|EB|DA"},                      // turned first, then mirrored
    {3, 2, "FC|EB|DA"}, {1, 2, "AD|BE|CF"}, {2, 1, "DEF|ABC"},
};

class TurnTest : public ImageGeometryTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTest, TransformFrameTurnsAsAViewerSeesIt) {
  const TurnCase& c = GetParam();
  params_.rotation = c.rotation;
  params_.mirror = c.mirror;
  UseGeometry(3, 2, 96, 64);
  Transform(MakeDecodedPicture(3, 2, LetterPixel));
  const auto rows = SplitRows(c.rows);
  for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
    for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
      EXPECT_EQ(ViewerPixel(g_images.frameImage, x, y), Letter(rows[y][x])) << x << "," << y;
    }
  }
}

TEST_P(TurnTest, PreviewTurnsTheSameWay) {
  const TurnCase& c = GetParam();
  const auto rows = SplitRows(c.rows);
  const int width = static_cast<int>(rows[0].size());
  const int height = static_cast<int>(rows.size());
  testing::KeptDecodedPicture picture(MakeDecodedPicture(3, 2, LetterPixel), 3, 2);
  platform::HostBitmap bitmap;
  {
    std::lock_guard lock(ImageLock());
    bitmap = PreviewTransform(width, height, &picture,
                              PreviewGeometry(3, 2, width, height, c.rotation, false),
                              {c.rotation, c.mirror, nullptr}, scratch_);
  }
  const platform::HostBitmapView view = platform::ViewHostBitmap(bitmap);
  ASSERT_EQ(view.width, width);
  ASSERT_EQ(view.height, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      EXPECT_EQ(view.pixels[y * width + x], 0xFF000000u | static_cast<std::uint8_t>(rows[y][x]))
          << x << "," << y;
    }
  }
  platform::DeleteHostBitmap(bitmap);
}

INSTANTIATE_TEST_SUITE_P(RotationAndMirror, TurnTest, ::testing::ValuesIn(kTurns),
                         [](const auto& instance) {
                           return "Rotation" + std::to_string(instance.param.rotation) + "Mirror" +
                                  std::to_string(instance.param.mirror);
                         });

struct PreviewGeometryCase {
  const char* what;
  int width, height, boxWidth, boxHeight, rotation;
  bool fillBox;
  int cropWidth, cropHeight, outputWidth, outputHeight;
};

class PreviewGeometryTest : public ImageGeometryTest,
                            public ::testing::WithParamInterface<PreviewGeometryCase> {};

TEST_P(PreviewGeometryTest, FitsThePictureAsShownInsideTheBox) {
  const PreviewGeometryCase& c = GetParam();
  const FrameGeometry g =
      PreviewGeometry(c.width, c.height, c.boxWidth, c.boxHeight, c.rotation, c.fillBox);
  EXPECT_EQ((std::array{g.cropWidth, g.cropHeight, g.outputWidth, g.outputHeight}),
            (std::array{c.cropWidth, c.cropHeight, c.outputWidth, c.outputHeight}));
  EXPECT_EQ(g.paddedHeight, g.outputHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, PreviewGeometryTest,
    ::testing::Values(
        // A widescreen DVD picture as shown (1024 x 576) in a 4:3 box: bars
        // above and below.
        PreviewGeometryCase{"wide", 1024, 576, 160, 120, 0, false, 1024, 576, 160, 90},
        // Upright portrait: bars left and right; a quarter turn makes it wide.
        PreviewGeometryCase{"tall", 360, 640, 160, 120, 0, false, 360, 640, 68, 120},
        PreviewGeometryCase{"turned", 360, 640, 160, 120, 1, false, 640, 360, 160, 90},
        // Filling the box keeps the region a "Full screen" job of the box's
        // shape keeps, enlarged where the box is larger than the picture.
        PreviewGeometryCase{"filled", 1024, 576, 400, 300, 0, true, 768, 576, 400, 300},
        PreviewGeometryCase{"filled larger", 320, 180, 800, 600, 0, true, 240, 180, 800, 600},
        PreviewGeometryCase{"filled turned", 1024, 576, 160, 120, 3, true, 576, 432, 160, 120},
        // A sliver keeps one pixel; no box, no picture.
        PreviewGeometryCase{"sliver", 10000, 2, 160, 120, 0, false, 10000, 2, 160, 1},
        PreviewGeometryCase{"no box", 1024, 576, 0, 120, 0, false, 0, 0, 0, 0}),
    [](const auto& instance) {
      std::string name = instance.param.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// The bitmap is always the box; the picture keeps its shape inside it,
// centred, and the rest is black. Without a picture the box is all black.
TEST_F(ImageGeometryTest, PreviewPlacesThePictureWholeWithBlackBars) {
  struct Case {
    int width, height, rotation;
    bool picture;
    int left, top, pictureWidth, pictureHeight;
  };
  // A 64 x 48 picture, turned a quarter (48 x 64) in the second case.
  const Case cases[] = {{100, 30, 0, true, 30, 0, 40, 30},
                        {17, 200, 1, true, 0, 88, 17, 23},
                        {20, 10, 0, false, 0, 0, 0, 0}};
  testing::KeptDecodedPicture white(MakeDecodedPicture(64, 48,
                                                       [](int, int) {
                                                         return Bgr{255, 255, 255};
                                                       }),
                                    64, 48);
  std::lock_guard lock(ImageLock());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const platform::HostBitmap bitmap =
        PreviewTransform(c.width, c.height, c.picture ? &white : nullptr,
                         PreviewGeometry(64, 48, c.width, c.height, c.rotation, false),
                         {c.rotation, 0, nullptr}, scratch_);
    const platform::HostBitmapView view = platform::ViewHostBitmap(bitmap);
    ASSERT_EQ(view.width, c.width);
    ASSERT_EQ(view.height, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const bool inside =
            x >= c.left && x < c.left + c.pictureWidth && y >= c.top && y < c.top + c.pictureHeight;
        // The picture as the scaling filter leaves it, the bars exact.
        const std::uint32_t pixel = view.pixels[y * c.width + x];
        if (inside) {
          ASSERT_GT(pixel & 0xFF, 200u) << x << "," << y;
        } else {
          ASSERT_EQ(pixel, 0xFF000000u) << x << "," << y;
        }
      }
    }
    platform::DeleteHostBitmap(bitmap);
  }
  const int live = platform::LiveHostBitmaps();
  EXPECT_EQ(PreviewTransform(0, 10, &white, {}, {}, scratch_), 0u);
  EXPECT_EQ(PreviewTransform(10, -1, &white, {}, {}, scratch_), 0u);
  EXPECT_EQ(platform::LiveHostBitmaps(), live);
}

// The preview's picture is the one a job's request for the preview's
// geometry makes, with the linear filter, turned: placed as it is.
TEST_F(ImageGeometryTest, PreviewShowsThePictureTheRequestMakes) {
  const FrameGeometry g = PreviewGeometry(3, 2, 5, 6, 1, false);  // turned 2 x 3, fitted 4 x 6
  const PictureTransform turn{1, 0, nullptr};
  const auto decoded = MakeDecodedPicture(3, 2, NumberedPixel);
  const auto made =
      testing::RenderDecodedPicture(decoded, 3, 2, PictureRequestFor(g, 1, ScaleFilter::Linear));
  ASSERT_FALSE(made.empty());
  std::lock_guard lock(ImageLock());
  TransformFrame(made.data(), g, turn, scratch_);
  std::vector<Bgr> expected;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 4; ++x) expected.push_back(ViewerPixel(g_images.frameImage, x, y));
  }
  testing::KeptDecodedPicture picture(decoded, 3, 2);
  const platform::HostBitmap bitmap = PreviewTransform(5, 6, &picture, g, turn, scratch_);
  const platform::HostBitmapView view = platform::ViewHostBitmap(bitmap);
  ASSERT_EQ(view.width, 5);
  ASSERT_EQ(view.height, 6);
  for (int y = 0; y < 6; ++y) {
    EXPECT_EQ(view.pixels[y * 5 + 4], 0xFF000000u) << y;  // the bar on the right
    for (int x = 0; x < 4; ++x) {
      const Bgr p = expected[static_cast<std::size_t>(y * 4 + x)];
      EXPECT_EQ(view.pixels[y * 5 + x], 0xFF000000u | p.r << 16 | p.g << 8 | p.b) << x << "," << y;
    }
  }
  platform::DeleteHostBitmap(bitmap);
}

}  // namespace
}  // namespace qrf
