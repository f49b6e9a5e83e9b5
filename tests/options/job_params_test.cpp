// The one way a job's parameter block is built from a host's choices, and
// the one way its destination is named.
#include "options/job_params.h"

#include <IL/il.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <tuple>

#include "options/scale_filter.h"

namespace {

// Width and height, start and end, and the four rates differ from one another, so two of them
// swapped on the way into the block would show.
TEST(BuildTranscodeParams, TakesTheChoicesAndTheJobSettingsOfConfig) {
  options::JobChoices choices;
  choices.size = {160, 120};
  choices.fitWhole = false;
  choices.rates = {44100, 2, 15, 40};
  choices.rotation = 3;
  // A tenth of a second becomes 1,000,000 units in the block: 125 gives 125,000,000 and 37230
  // gives 37,230,000,000, which no longer fits 32 bits.
  choices.startTenths = 125;
  choices.endTenths = 37230;
  choices.audioTrack = 2;
  options::TranscodingOptions config;
  config.compressionAccuracy = 90;
  config.graphicMirror = 2;
  config.previewInterval = -3;
  config.graphicOptimizer = true;
  config.silentSound = true;
  config.exactDecode = true;
  config.levelLoudness = true;

  const TranscodeParams p = options::BuildTranscodeParams(choices, config);
  EXPECT_EQ(p.hostWindow, 0u);  // the host's to give
  EXPECT_EQ(p.hostDC, 0u);
  EXPECT_EQ(p.startTime, 125'000'000);
  EXPECT_EQ(p.endTime, 37'230'000'000);
  EXPECT_EQ(p.targetWidth, 160);
  EXPECT_EQ(p.targetHeight, 120);
  EXPECT_EQ(p.fitWhole, 0);
  EXPECT_EQ(p.audioTrack, 2);
  EXPECT_EQ(p.sampleRate, 44100);
  EXPECT_EQ(p.channels, 2);
  EXPECT_EQ(p.frameRate, 15);
  EXPECT_EQ(p.graphicRate, 40);
  EXPECT_EQ(p.compressionAccuracy, 90);
  EXPECT_EQ(p.rotation, 3);
  EXPECT_EQ(p.mirror, 2);
  EXPECT_EQ(p.previewInterval, -3);
  EXPECT_EQ(p.graphicOptimizer, 1);
  EXPECT_EQ(p.silentSound, 1);
  EXPECT_EQ(p.exactDecode, 1);
  EXPECT_EQ(p.levelLoudness, 1);
  // The block carries the function's address; nothing calls it here.
  EXPECT_EQ(p.frameHook, options::SetScaleFilter);
  // The same choices with default options give 0 for all three, so the ones above come from
  // config.
  EXPECT_EQ(options::BuildTranscodeParams(choices, {}).silentSound, 0);
  EXPECT_EQ(options::BuildTranscodeParams(choices, {}).exactDecode, 0);
  EXPECT_EQ(options::BuildTranscodeParams(choices, {}).levelLoudness, 0);
}

// Found borders by config.ini's "Auto Crop" (on when it is missing), unless
// the host chose a crop of its own.
TEST(BuildTranscodeParams, CropsByTheChoiceElseByConfig) {
  // Default options have autoCrop on, so the cases with configAuto false need this second set.
  options::TranscodingOptions off;
  off.autoCrop = false;
  struct Case {
    // An empty optional means the host chose nothing and config decides. A default PictureCrop is
    // a choice, namely no crop, and wins over config.
    std::optional<options::PictureCrop> crop;
    bool configAuto;
    std::array<int, 5> block;  // autoCrop, left, top, right, bottom
  };
  const Case cases[] = {
      {std::nullopt, true, {1, 0, 0, 0, 0}},
      {std::nullopt, false, {0, 0, 0, 0, 0}},
      {options::kAutomaticCrop, false, {1, 0, 0, 0, 0}},
      {options::PictureCrop{}, true, {0, 0, 0, 0, 0}},
      {options::PictureCrop{false, 8, 60, 10, 2}, true, {0, 8, 60, 10, 2}},
  };
  for (const Case& c : cases) {
    options::JobChoices choices;
    choices.crop = c.crop;
    const TranscodeParams p =
        options::BuildTranscodeParams(choices, c.configAuto ? options::TranscodingOptions{} : off);
    // Compared as one array, so a failure prints the flag and all four borders together.
    EXPECT_EQ((std::array<int, 5>{p.autoCrop, p.cropLeft, p.cropTop, p.cropRight, p.cropBottom}),
              c.block);
  }
}

// The rate the files play, said before a batch: the library groups records
// by the same rule and the chosen box's height.
TEST(FilePlayRate, IsTheChosenRateOrTheNearestTheRecordsAllow) {
  // The note is empty exactly where the played rate equals the chosen one.
  const struct {
    int frameRate, height;
    bool optimizer;
    int played;
    const char* note;
  } cases[] = {
      {15, 120, false, 15, ""},
      {15, 240, false, 14,
       "The files play 14 pictures a second, the nearest to 15 that records of 240-row "
       "pictures allow."},
      {25, 240, false, 24,
       "The files play 24 pictures a second, the nearest to 25 that records of 240-row "
       "pictures allow."},
      {15, 240, true, 15, ""},
      {20, 176, false, 20, ""},
  };
  // Height and optimizer both matter: 15 pictures a second stay 15 at 120 rows, drop to 14 at 240
  // rows, and stay 15 at 240 rows with the optimizer on.
  for (const auto& c : cases) {
    // Fields not set below stay zero, so the expected rates rest on these three inputs alone.
    TranscodeParams params{};
    params.frameRate = c.frameRate;
    params.targetHeight = c.height;
    params.graphicOptimizer = c.optimizer ? 1 : 0;
    EXPECT_EQ(options::FilePlayRate(params), c.played) << c.frameRate << "/" << c.height;
    EXPECT_EQ(options::PlayRateNote(params), c.note) << c.frameRate << "/" << c.height;
  }
}

// The flag turns QRF_E_NO_AUDIO and QRF_E_NO_SOUND from unusable to usable. The other errors are
// tried with the flag on, to show that it does not excuse them.
TEST(SourceUsable, OnlyASourceWithoutSoundDependsOnSilentSound) {
  const std::tuple<std::int32_t, bool, bool> cases[] = {
      {QRF_S_OK, false, true},
      {QRF_S_OK, true, true},
      {QRF_E_NO_AUDIO, false, false},
      {QRF_E_NO_AUDIO, true, true},
      {QRF_E_NO_SOUND, false, false},
      {QRF_E_NO_SOUND, true, true},
      {QRF_E_NOT_MEDIA, true, false},
      {QRF_E_NO_VIDEO, true, false},
      {QRF_E_CANNOT_RENDER, true, false},
      {QRF_E_FILE_NOT_FOUND, true, false},
      {QRF_E_FAIL, true, false},
  };
  for (const auto& [opened, silentSound, usable] : cases) {
    EXPECT_EQ(options::SourceUsable(opened, silentSound), usable) << opened << " " << silentSound;
  }
}

// A folder given with or without its trailing slash yields one separator: "/out" and "/out/" both
// give /out/a.QRF. In "/x.y/file" the dot belongs to the folder, so the name has no extension to
// drop and becomes file.QRF.
TEST(DestinationFor, DropsOnlyTheLastExtension) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"/clips/a.avi", "", "a.QRF"},
      {"/clips/a.avi", "/out", "/out/a.QRF"},
      {"/clips/a.avi", "/out/", "/out/a.QRF"},
      {"/clips/clip.part1.avi", "/out/", "/out/clip.part1.QRF"},
      {"clip.part1.avi", "", "clip.part1.QRF"},
      {"/clips/movie", "/out/", "/out/movie.QRF"},
      {"noextension", "o", "o/noextension.QRF"},
      {"/x.y/file", "", "file.QRF"},
  };
  for (const auto& [source, folder, destination] : cases) {
    EXPECT_EQ(options::DestinationFor(source, folder), destination) << source << " in " << folder;
  }
}

// Each step writes the name Unwritten gives: the same name again is numbered
// on, another name is left alone, and numbering goes past names the batch
// wrote under their own right.
TEST(BatchDestinations, NumbersOnlyNamesTheBatchWrote) {
  // The order matters, because all steps share one batch. "clip (5)" is written in its own right
  // after (3), so the next two requests for clip get (4) and then (6). The folder and the letter
  // case are part of the name: /elsewhere/clip.QRF and /out/Clip.QRF are not numbered.
  const std::pair<const char*, const char*> steps[] = {
      {"/out/clip.QRF", "/out/clip.QRF"},         {"/out/clip.QRF", "/out/clip (2).QRF"},
      {"/out/other.QRF", "/out/other.QRF"},       {"/out/clip.QRF", "/out/clip (3).QRF"},
      {"/out/clip (5).QRF", "/out/clip (5).QRF"}, {"/out/clip.QRF", "/out/clip (4).QRF"},
      {"/out/clip.QRF", "/out/clip (6).QRF"},     {"/elsewhere/clip.QRF", "/elsewhere/clip.QRF"},
      {"/out/Clip.QRF", "/out/Clip.QRF"},         {"clip.part1.QRF", "clip.part1.QRF"},
      {"clip.part1.QRF", "clip.part1 (2).QRF"},
  };
  options::BatchDestinations batch;
  for (const auto& [destination, written] : steps) {
    const std::string name = batch.Unwritten(destination);
    EXPECT_EQ(name, written) << destination;
    // Unwritten only proposes a name; without this call the next request for it would get the same
    // answer and no number.
    batch.Written(name);
  }
}

// Asking twice without Written in between gives the plain name both times, so a destination that
// was never written uses up no number.
TEST(BatchDestinations, ANameNotWrittenIsNotNumbered) {
  options::BatchDestinations batch;
  EXPECT_EQ(batch.Unwritten("/out/clip.QRF"), "/out/clip.QRF");
  EXPECT_EQ(batch.Unwritten("/out/clip.QRF"), "/out/clip.QRF") << "asking writes nothing";
}

}  // namespace
