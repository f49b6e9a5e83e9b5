// Files played as a player plays them: C pictures at F a second beside the
// sound. The numbered clips show which source picture each one is, so every
// picture can be checked against the time it is played at.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reader/qrf_reader.h"
#include "support/numbered_qrf.h"
#include "support/scratch_folder.h"

namespace qrfconv {
namespace {

using testing::NumberedQrf;
using testing::ScratchFolder;

struct TimingCase {
  const char* what;
  NumberedQrf clip;
  double sourceRate;  // pictures a second of the source
  int playRate;       // F
};

TEST(PlayTiming, EveryPictureShowsTheSourceAtTheTimeItIsPlayed) {
  const TimingCase cases[] = {
      {"96x64 at 15", {15, false, 0, 0, "conversion_10s.avi", 96, 64}, 25, 14},
      {"160x90 at 20", {20, false, 0, 0, "conversion_10s.avi", 160, 90}, 25, 18},
      {"160x120 at 24", {24, false, 0, 0, "conversion_10s.avi", 160, 120}, 25, 20},
      {"12 a second at 15", {15, false, 0, 0, "rate_12fps.mp4", 160, 120}, 12, 15},
      {"12 a second at its own rate", {12, false, 0, 0, "rate_12fps.mp4", 160, 120}, 12, 12},
      {"5 a second at 10", {10, false, 0, 0, "rate_5fps.mkv", 160, 120}, 5, 10},
      {"12 a second trimmed", {15, false, 2, 7, "rate_12fps.mp4", 160, 120}, 12, 15},
  };
  ScratchFolder scratch;
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = scratch / "timing.QRF";
    ASSERT_TRUE(testing::WriteNumberedQrf(c.clip, path));
    qrf::QrfReader reader(path);
    ASSERT_TRUE(reader.Sound()) << reader.Fault();
    const qrf::QrfLayout& layout = reader.layout();
    ASSERT_EQ(layout.framesPerSecond, c.playRate);

    // A player plays every picture stored.
    ASSERT_EQ(layout.pictureCount, layout.recordCount * layout.picturesPerRecord);
    const std::vector<int> numbers = testing::PlayedNumbers(reader);
    ASSERT_FALSE(numbers.empty());

    // Picture n, played at n / F, is the source's picture of that time,
    // within one source picture.
    const double first = numbers[0] / c.sourceRate;
    EXPECT_NEAR(first, c.clip.startSeconds, 1 / c.sourceRate);
    for (std::size_t n = 0; n < numbers.size(); ++n) {
      const double played = first + static_cast<double>(n) / c.playRate;
      EXPECT_NEAR(numbers[n] / c.sourceRate, played, 1 / c.sourceRate) << "picture " << n;
    }

    // The pictures last as long as the sound, within one record.
    EXPECT_NEAR(layout.PictureSeconds(), layout.AudioSeconds(),
                static_cast<double>(layout.picturesPerRecord) / c.playRate);
  }
}

}  // namespace
}  // namespace qrfconv
