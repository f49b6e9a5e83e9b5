// Preview through the exports: a source opened for preview shows, at any
// position, the picture whose time is the last at or before it, although
// that picture reaches the library on a streaming thread after the seek.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/host_dc.h"
#include "platform/host_window.h"
#include "platform/text.h"
#include "qrf/qrf.h"
#include "support/media_clips.h"

namespace qrf {
namespace {

using testing::kClipHeight;
using testing::kClipWidth;
using testing::kPictureSeconds;

// The number a bitmap of a test picture shows (-1 when unreadable).
int BitmapPictureNumber(QrfBitmap bitmap) {
  const platform::HostBitmapView view = platform::ViewHostBitmap(bitmap);
  if (view.width <= 0 || view.height <= 0) return -1;
  // The bitmap's rows are top-down 0xffRRGGBB; the reader takes bottom-up B,G,R.
  const std::size_t stride = static_cast<std::size_t>(view.width) * 3;
  std::vector<std::uint8_t> rows(stride * view.height);
  for (int y = 0; y < view.height; ++y) {
    std::uint8_t* row = rows.data() + stride * (view.height - 1 - y);
    for (int x = 0; x < view.width; ++x) {
      const std::uint32_t pixel = view.pixels[y * view.width + x];
      row[3 * x] = pixel & 0xFF;
      row[3 * x + 1] = (pixel >> 8) & 0xFF;
      row[3 * x + 2] = (pixel >> 16) & 0xFF;
    }
  }
  return testing::PictureNumber(rows.data(), view.width, view.height, stride);
}

struct PreviewClip {
  const char* name;
  double firstPicture;  // seconds from the source's start
};

class HostWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = platform::RegisterHostWindow([](const platform::HostMessage&) {});
    dc_ = platform::GetHostDC(window_);
  }
  void TearDown() override {
    CloseTranscoder();
    platform::ReleaseHostDC(window_, dc_);
    platform::UnregisterHostWindow(window_);
  }

  platform::HostWindow window_ = 0;
  platform::HostDC dc_ = 0;
};

class PreviewExport : public HostWindowTest, public ::testing::WithParamInterface<PreviewClip> {
 protected:
  int PictureAt(double seconds) {
    const QrfBitmap bitmap =
        Preview(std::llround(seconds * 1e7), dc_, kClipWidth, kClipHeight, 0, 0);
    const int number = BitmapPictureNumber(bitmap);
    platform::DeleteHostBitmap(bitmap);
    return number;
  }
};

TEST_P(PreviewExport, ShowsThePictureAtEveryPosition) {
  const std::u16string source = platform::Utf8ToUtf16(testing::MediaPath(GetParam().name));
  std::int64_t duration = 0;
  ASSERT_EQ(NewTranscoder(window_, source.c_str(), u"", &duration), QRF_S_OK);
  ASSERT_GT(duration, 0);

  // Halfway into the time of picture k shows picture k; before the first
  // picture, the first.
  EXPECT_EQ(PictureAt(0.0), 0);
  for (int k : {62, 7, 25, 24, 49, 0, 74, 1}) {
    EXPECT_EQ(PictureAt(GetParam().firstPicture + (k + 0.5) * kPictureSeconds), k) << k;
  }
}

// With B pictures the pictures of a run go undecoded before the position,
// except the one that shows it. Matroska and AVI put the first picture
// later: behind the encoder's delay, and one picture time in, as AVI counts.
INSTANTIATE_TEST_SUITE_P(Clips, PreviewExport,
                         ::testing::Values(PreviewClip{"clip.avi", 0}, PreviewClip{"clip.mpg", 0},
                                           PreviewClip{"clip.rm", 0}, PreviewClip{"clip.mov", 0},
                                           PreviewClip{"clip.vob", 0}, PreviewClip{"clip.mp4", 0},
                                           PreviewClip{"b_pictures.ts", 0},
                                           PreviewClip{"b_pictures.mkv", 0.025},
                                           PreviewClip{"b_pictures.avi", kPictureSeconds},
                                           PreviewClip{"b_pictures_hevc.mp4", 0}),
                         [](const auto& instance) {
                           return testing::ClipTestName(instance.param.name);
                         });

// A box, rotation and mirror (with QRF_PREVIEW_FILL_BOX) asked of Preview.
struct PreviewBox {
  const char* what;
  int width, height, rotation, mirror;
};

class PreviewAskedAgain : public HostWindowTest, public ::testing::WithParamInterface<PreviewBox> {
 protected:
  // The bitmap's pixels, top-down; the bitmap is deleted.
  static std::vector<std::uint32_t> Pixels(QrfBitmap bitmap) {
    const platform::HostBitmapView view = platform::ViewHostBitmap(bitmap);
    std::vector<std::uint32_t> pixels(
        view.pixels, view.pixels + static_cast<std::ptrdiff_t>(view.width) * view.height);
    platform::DeleteHostBitmap(bitmap);
    return pixels;
  }
  std::vector<std::uint32_t> Shown(std::int64_t position) {
    const PreviewBox& box = GetParam();
    return Pixels(Preview(position, dc_, box.width, box.height, box.rotation, box.mirror));
  }
};

// With no new picture to show (a position past the end) the last one is
// made for the box asked, exactly as a preview at its position makes it,
// whatever box it was shown in before.
TEST_P(PreviewAskedAgain, ShowsTheLastPictureAsAFreshPreviewAtItsPosition) {
  const std::u16string source = platform::Utf8ToUtf16(testing::MediaPath("clip.mp4"));
  std::int64_t duration = 0;
  ASSERT_EQ(NewTranscoder(window_, source.c_str(), u"", &duration), QRF_S_OK);
  const std::int64_t pastEnd = duration + 1;
  const std::int64_t position = std::llround(1.02 * 1e7);

  const std::vector<std::uint32_t> start = Shown(0);
  platform::DeleteHostBitmap(Preview(position, dc_, 160, 120, 0, 0));
  const std::vector<std::uint32_t> again = Shown(pastEnd);
  const std::vector<std::uint32_t> fresh = Shown(position);
  ASSERT_EQ(fresh.size(), static_cast<std::size_t>(GetParam().width) *
                              static_cast<std::size_t>(GetParam().height));
  EXPECT_TRUE(std::any_of(fresh.begin(), fresh.end(),
                          [](std::uint32_t pixel) { return pixel != 0xFF000000u; }));
  EXPECT_NE(fresh, start);
  EXPECT_EQ(again, fresh);
}

// Each after the same 160 x 120 preview.
INSTANTIATE_TEST_SUITE_P(Boxes, PreviewAskedAgain,
                         ::testing::Values(PreviewBox{"same", 160, 120, 0, 0},
                                           PreviewBox{"larger", 400, 300, 0, 0},
                                           PreviewBox{"smaller", 90, 70, 0, 0},
                                           PreviewBox{"turned", 120, 160, 1, 0},
                                           PreviewBox{"mirrored", 160, 120, 2, 1},
                                           PreviewBox{"filled", 200, 100, 0, QRF_PREVIEW_FILL_BOX}),
                         [](const auto& instance) { return std::string(instance.param.what); });

}  // namespace
}  // namespace qrf
