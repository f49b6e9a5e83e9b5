// A source's sound tracks as the hosts offer them, and the track a
// number or a language names.
#include "probe/sound_tracks.h"

#include <gtest/gtest.h>

#include "support/media_clips.h"

namespace qrf {
namespace {

using testing::MediaPath;

std::vector<SoundTrack> DubbedFilm() {
  return {{1, "eng", "stereo", true},
          {2, "ger", "5.1(side)", false},
          {3, "", "mono", false},
          {4, "fre", "stereo", false},
          {5, "fra", "mono", false}};
}

TEST(SoundTracks, AreListedInStreamOrderWithLanguageLayoutAndTheDefault) {
  const std::optional<std::vector<SoundTrack>> tracks =
      ProbeSoundTracks(MediaPath("two_languages.mkv"));
  ASSERT_TRUE(tracks);
  ASSERT_EQ(tracks->size(), 2u);
  EXPECT_EQ(TrackLabel((*tracks)[0]), "1: eng, stereo (default)");
  EXPECT_EQ(TrackLabel((*tracks)[1]), "2: deu, mono");

  const std::optional<std::vector<SoundTrack>> none = ProbeSoundTracks(MediaPath("video_only.mp4"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(ProbeSoundTracks(MediaPath("not_video.avi")));
}

TEST(SoundTracks, LabelLeavesOutWhatTheFileDoesNotSay) {
  EXPECT_EQ(TrackLabel({3, "", "mono", false}), "3: mono");
  EXPECT_EQ(TrackLabel({1, "", "", true}), "1: (default)");
}

TEST(SoundTracks, ChoiceNamesATrackByNumberOrLanguage) {
  struct Case {
    const char* choice;
    std::optional<int> track;
  };
  const Case cases[] = {
      {"1", 1},
      {"5", 5},
      {"6", std::nullopt},
      {"0", std::nullopt},
      // Either three-letter form, two letters, any case.
      {"deu", 2},
      {"ger", 2},
      {"DE", 2},
      {"eng", 1},
      {"en", 1},
      // The first of two tracks of a language, whichever form each is tagged in.
      {"fra", 4},
      {"fr", 4},
      {"xyz", std::nullopt},
      {"ita", std::nullopt},
      // An untagged track is no language's.
      {"und", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindSoundTrack(DubbedFilm(), c.choice), c.track) << c.choice;
  }
  EXPECT_EQ(FindSoundTrack({}, "1"), std::nullopt);
}

}  // namespace
}  // namespace qrf
