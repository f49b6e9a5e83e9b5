// Files played as a player plays them: C pictures at F a second beside the
// sound. The numbered clips show which source picture each one is, so every
// picture can be checked against the time it is played at.
#include <gtest/gtest.h>

#include <algorithm>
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
      {"160x90 at 20", {20, false, 0, 0, "conversion_10s.avi", 160, 90}, 25, 20},
      {"160x120 at 24", {24, false, 0, 0, "conversion_10s.avi", 160, 120}, 25, 24},
      {"176x132 at 25", {25, false, 0, 0, "conversion_10s.avi", 176, 132}, 25, 24},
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
    // within one source picture; the last record's places after the
    // source's last picture hold it.
    const double first = numbers[0] / c.sourceRate;
    const double last = numbers.back() / c.sourceRate;
    EXPECT_NEAR(first, c.clip.startSeconds, 1 / c.sourceRate);
    for (std::size_t n = 0; n < numbers.size(); ++n) {
      const double played = std::min(first + static_cast<double>(n) / c.playRate, last);
      EXPECT_NEAR(numbers[n] / c.sourceRate, played, 1 / c.sourceRate) << "picture " << n;
    }

    // The pictures last as long as the sound, within one record.
    EXPECT_NEAR(layout.PictureSeconds(), layout.AudioSeconds(),
                static_cast<double>(layout.picturesPerRecord) / c.playRate);
  }
}

// Sources that send no picture for a while or whose streams end apart. A
// player of the source holds the last picture until the next one's time,
// and plays to the end of the longer stream; so does the file, its sound
// padded with silence under the pictures and its last record kept.
TEST(PlayTiming, GapsAndUnevenEndsPlayAsTheSourcePlays) {
  const struct {
    const char* what;
    NumberedQrf clip;
    std::vector<int> pictures;  // the source's picture numbers, each at number / 25 s
    double seconds;             // how long a player of the source plays
  } cases[] = {
      {"a 2 s gap at 10", {10, false, 0, 0, "gap_2s.mkv", 96, 64}, {0, 24, 75, 149}, 6},
      {"a 2 s gap at 25", {25, false, 0, 0, "gap_2s.mkv", 96, 64}, {0, 24, 75, 149}, 6},
      {"sound longer", {15, false, 0, 0, "sound_longer.mkv", 96, 64}, {0, 49}, 3},
      {"pictures longer", {15, false, 0, 0, "pictures_longer.mkv", 96, 64}, {0, 74}, 3},
      {"one picture", {15, false, 0, 0, "one_picture.mkv", 96, 64}, {0, 0}, 3},
      // Trimmed to start inside a gap: the picture before it shows from the
      // start, and the pictures after it keep to the sound.
      {"a trim inside the gap", {10, false, 2, 5, "gap_2s.mkv", 96, 64}, {0, 24, 75, 149}, 3},
      {"one picture trimmed", {15, false, 1, 3, "one_picture.mkv", 96, 64}, {0, 0}, 2},
      {"a sound stream without samples",
       {15, false, 0, 0, "no_sound_samples.mkv", 96, 64},
       {0, 49},
       2},
  };
  ScratchFolder scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = scratch / "ends.QRF";
    ASSERT_TRUE(testing::WriteNumberedQrf(c.clip, path));
    qrf::QrfReader reader(path);
    ASSERT_TRUE(reader.Sound()) << reader.Fault();
    const qrf::QrfLayout& layout = reader.layout();
    const double slot = 1.0 / layout.framesPerSecond;
    const std::vector<int> numbers = testing::PlayedNumbers(reader);
    ASSERT_FALSE(numbers.empty());

    // The source's pictures: runs of consecutive numbers, 25 a second.
    std::vector<int> source;
    for (std::size_t run = 0; run + 1 < c.pictures.size(); run += 2) {
      for (int number = c.pictures[run]; number <= c.pictures[run + 1]; ++number) {
        source.push_back(number);
      }
    }
    for (std::size_t n = 0; n < numbers.size(); ++n) {
      // The last picture begun by the time picture n is played, or one a
      // slot older where the schedule did not make it; never a later one.
      const double played = c.clip.startSeconds + static_cast<double>(n) * slot;
      const auto begun = std::upper_bound(source.begin(), source.end(), played * 25 + 0.04) - 1;
      ASSERT_LE(numbers[n] / 25.0, played + 0.001) << "picture " << n;
      ASSERT_GE(numbers[n] / 25.0, *begun / 25.0 - slot - 0.001) << "picture " << n;
      ASSERT_TRUE(std::binary_search(source.begin(), source.end(), numbers[n])) << n;
    }

    // Pictures and sound both last as long as the source plays: to the end
    // of the longer stream, the last record whole, the sound to the last
    // picture (within one IMA ADPCM block, about 0.09 s).
    EXPECT_GE(layout.PictureSeconds(), c.seconds - slot);
    EXPECT_LT(layout.PictureSeconds(), c.seconds + layout.picturesPerRecord * slot);
    EXPECT_NEAR(layout.AudioSeconds(), layout.PictureSeconds(), 0.1);
  }
}

}  // namespace
}  // namespace qrfconv
