// The qrfconv program as a script runs it: exit statuses, its lines of
// output, a batch with a file that fails, and Ctrl-C.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "qrf_inspection.h"
#include "qrfconv.h"
#include "support/qrfconv_process.h"
#include "support/qrfconv_run_fixture.h"
#include "support/scratch_folder.h"

namespace qrfconv {
namespace {

namespace fs = std::filesystem;
using testing::QrfconvProcess;
using testing::QrfconvRunFixture;
using testing::TestClip;

// Counts newline characters, not visible lines: "a\nb" gives 1 and so does "a\n". A check for
// exactly 1 therefore also asks that a one-line message ends its line.
int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The newlines are dropped, so ends_with on an entry looks at the last visible character. Text
// without a final newline still yields its last line, and empty text yields an empty vector.
std::vector<std::string> SplitLines(const std::string& text) {
  std::istringstream lines(text);
  std::vector<std::string> result;
  for (std::string line; std::getline(lines, line);) result.push_back(line);
  return result;
}

class QrfconvRun : public QrfconvRunFixture {
 protected:
  // The shipped config.ini with "Silent Sound" off, as a user may set it.
  std::string ConfigWithoutSilentSound() {
    // Starting from the shipped file keeps its other settings, so a test that uses the result
    // differs from a default run in this one setting.
    std::string text = testing::ReadAll(std::string(QRF_BINARY_DIR) + "/bin/config.ini");
    const std::string on = "Silent Sound=1";
    const std::size_t at = text.find(on);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a string cannot do. The condition below then keeps replace from throwing on npos.
    EXPECT_NE(at, std::string::npos) << "the shipped config.ini turns silent sound on";
    if (at != std::string::npos) text.replace(at, on.size(), "Silent Sound=0");
    const std::string path = scratch_ / "silent_sound_off.ini";
    testing::WriteText(path, text);
    return path;
  }
};

TEST_F(QrfconvRun, HelpAndVersion) {
  EXPECT_EQ(Run({"--help"}), kExitConverted);
  EXPECT_NE(out_.find("Usage: qrfconv [OPTIONS] FILE..."), std::string::npos);
  for (const char* option :
       {"--size", "--fit", "--fps", "--rate", "--sample-rate", "--mono", "--silent-sound",
        "--rotate", "--mirror", "--accuracy", "--optimizer", "--start", "--end", "--profile",
        "--config", "-o", "-q", "--jobs", "--inspect"}) {
    EXPECT_NE(out_.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(Run({"--version"}), kExitConverted);
  // rfind with position 0 can match nowhere but at the start, so the result is 0 exactly when the
  // text begins with the prefix. The tests below use the same idiom.
  EXPECT_EQ(out_.rfind("qrfconv ", 0), 0u);
}

TEST_F(QrfconvRun, HelpListsTheProfilesOfTheConfigInUse) {
  const std::string config = scratch_ / "config.ini";
  testing::WriteText(config, "[Transcoding Option]\nPredefine0=Good\nPredefine1=Long play\n");
  EXPECT_EQ(Run({"--config", config, "--help"}), kExitConverted);
  // The names are expected in the order of their keys, joined by a comma and a space, after the
  // path just as it was given to --config.
  EXPECT_NE(out_.find("Profiles of " + config + ": Good, Long play\n"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("Predefine0"), std::string::npos) << "key names are no profile names";
}

TEST_F(QrfconvRun, UsageErrorsExitWithTwoAndOneLine) {
  // The first entry is a call without arguments. Among the times, 1.55 has two decimals,
  // "0:01:02." ends in a bare point, and a start equal to the end leaves an empty range. The job
  // counts 0 and 65 are both refused, even though the sources beside them exist.
  const std::vector<std::string> cases[] = {
      {},
      {"--fps", "0", TestClip("clip.mp4")},
      {"--bogus", TestClip("clip.mp4")},
      {"--profile", "No such profile", TestClip("clip.mp4")},
      {"-o", scratch_ / "missing-folder", TestClip("clip.mp4")},
      {"-o", TestClip("clip.mp4"), TestClip("clip.mp4")},
      // Takes no new files, not even from root: found before converting.
      {"-o", "/proc", TestClip("conversion_10s.avi")},
      {"--config", scratch_ / "missing.ini", TestClip("clip.mp4")},
      {"-j", "0", TestClip("clip.mp4"), TestClip("clip.avi")},
      {"--jobs", "65", TestClip("clip.mp4"), TestClip("clip.avi")},
      {"--start", "1.55", TestClip("clip.mp4")},
      {"--end", "0:01:02.", TestClip("clip.mp4")},
      {"--start", "1.5", "--end", "1.5", TestClip("clip.mp4")},
  };
  for (const auto& args : cases) {
    // Run replaces out_ and err_, so the checks below see this case alone. The empty case has no
    // args[0] to name in the message.
    EXPECT_EQ(Run(args), kExitUsage) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(Lines(err_), 1) << err_;
    EXPECT_EQ(err_.rfind("qrfconv: ", 0), 0u) << err_;
    // Nothing on standard output: a script that reads the result lines must not find a usage
    // message among them.
    EXPECT_EQ(out_, "");
  }
  EXPECT_FALSE(fs::exists(scratch_ / "clip.QRF"));
}

TEST_F(QrfconvRun, AFileThatFailsAmongGoodOnesFailsTheRunOnly) {
  const std::string out = scratch_ / "out";
  fs::create_directory(out);
  // The bad file stands between two good ones, so a run that gave up at the first failure would
  // lack the third line, and one that forgot the failure would exit with kExitConverted.
  EXPECT_EQ(Run({"-o", out, TestClip("clip.avi"), TestClip("not_video.avi"), TestClip("clip.mp4")}),
            kExitSomeFailed);
  const std::vector<std::string> results = SplitLines(out_);
  // Fatal, because the lines below index three results. They are expected in the order of the
  // arguments.
  ASSERT_EQ(results.size(), 3u) << out_;
  EXPECT_EQ(results[0].rfind(out + "/clip.QRF  ", 0), 0u) << results[0];
  EXPECT_TRUE(results[0].ends_with(" KB  Finish")) << results[0];
  EXPECT_EQ(results[1], out + "/not_video.QRF  -  This is not a video file.");
  // clip.mp4 shares its stem with clip.avi, so its destination gets another name. This checks the
  // outcome alone; SameNamesInOneRunAreNumbered checks the names.
  EXPECT_TRUE(results[2].ends_with(" KB  Finish")) << results[2];

  // Both good files became whole QRF files; the failed one left nothing.
  EXPECT_EQ(Run({"--inspect", out + "/clip.QRF"}), kExitConverted) << out_;
  EXPECT_NE(out_.find("OK"), std::string::npos);
  EXPECT_FALSE(fs::exists(out + "/not_video.QRF"));
}

TEST_F(QrfconvRun, SameNamesInOneRunAreNumbered) {
  // One file at a time, and two at once: those never share a destination.
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    // A folder for each job count, so that what the first pass wrote cannot affect the second.
    const std::string out = scratch_ / ("out" + std::string(jobs));
    fs::create_directory(out);
    // From before the run: replaced, as always.
    testing::WriteText(out + "/clip.QRF", "older");
    EXPECT_EQ(Run({"-j", jobs, "-o", out, TestClip("clip.mp4"), TestClip("clip.mov"),
                   TestClip("not_video.avi"), TestClip("clip.avi")}),
              kExitSomeFailed);
    // Taken before the inspections further down, which replace out_.
    const std::vector<std::string> results = SplitLines(out_);
    ASSERT_EQ(results.size(), 4u) << out_;
    // In source order: clip.mp4 takes the plain name, clip.mov gets (2), not_video.avi keeps its
    // own name, and clip.avi gets (3). The file already in the folder does not move the count, as
    // numbering concerns names taken within this run. The two spaces mark the end of the name in
    // the result line.
    const char* written[] = {"/clip.QRF  ", "/clip (2).QRF  ", "/not_video.QRF  ",
                             "/clip (3).QRF  "};
    for (std::size_t i = 0; i < results.size(); ++i) {
      EXPECT_EQ(results[i].rfind(out + written[i], 0), 0u) << results[i];
    }
    for (const char* name : {"/clip.QRF", "/clip (2).QRF", "/clip (3).QRF"}) {
      // Inspection also shows that the old text in clip.QRF was replaced, since a file holding
      // just "older" would not pass as a QRF file.
      EXPECT_EQ(Run({"--inspect", out + name}), kExitConverted) << name << "\n" << out_;
    }
  }
}

// The long clip first: the short ones end before it, and still show after it.
TEST_F(QrfconvRun, FilesAtOnceWriteWhatOneAtATimeWrites) {
  // The two clips named clip lie three places apart, with a failing file between them, so their
  // numbers must follow the order of the sources and not the order in which the jobs finish.
  const std::vector<std::string> sources = {
      TestClip("conversion_10s.avi"), TestClip("clip.mp4"),     TestClip("not_video.avi"),
      TestClip("clip.avi"),           TestClip("odd_size.avi"), TestClip("mono_8k.avi")};
  std::map<std::string, std::vector<std::string>> lines;  // by -j, the folder cut off
  for (const char* jobs : {"1", "2", "3"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    // The folder name differs between passes and begins each result line. Cutting it off below
    // leaves lines such as "/clip.QRF  ..." that can be compared across job counts.
    const std::string out = scratch_ / ("out" + std::string(jobs));
    fs::create_directory(out);
    std::vector<std::string> args = {"-j",      jobs,    "-o", out,      "--size",
                                     "320x240", "--fps", "30", "--rate", "200"};
    args.insert(args.end(), sources.begin(), sources.end());
    EXPECT_EQ(Run(args), kExitSomeFailed);
    for (const std::string& line : SplitLines(out_)) {
      // Fatal, so that substr below removes the folder and nothing else.
      ASSERT_EQ(line.rfind(out, 0), 0u) << line;
      lines[jobs].push_back(line.substr(out.size()));
    }
  }
  const std::vector<std::string> names = {"/conversion_10s.QRF", "/clip.QRF",     "/not_video.QRF",
                                          "/clip (2).QRF",       "/odd_size.QRF", "/mono_8k.QRF"};
  // The size comes first because the loop indexes by name. The failed file counts too: it has a
  // result line like the others.
  ASSERT_EQ(lines["1"].size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(lines["1"][i].rfind(names[i] + "  ", 0), 0u) << lines["1"][i];
  }
  // Comparing whole vectors covers the number of lines, their order and their text, including the
  // sizes in KB.
  EXPECT_EQ(lines["2"], lines["1"]);
  EXPECT_EQ(lines["3"], lines["1"]);
  for (const std::string& name : names) {
    // The files must match byte for byte, not just in length. For not_video.QRF there is no file
    // to open, and ReadAll gives an empty string for each of the three folders.
    const std::string once = testing::ReadAll(scratch_ / ("out1" + name));
    EXPECT_EQ(testing::ReadAll(scratch_ / ("out2" + name)), once) << name;
    EXPECT_EQ(testing::ReadAll(scratch_ / ("out3" + name)), once) << name;
  }
}

TEST_F(QrfconvRun, QuietFilesAtOnceShowOnlyFailuresInOrder) {
  const std::string out = scratch_ / "out";
  fs::create_directory(out);
  // Silent sound has to be off here, or video_only.mp4 would convert and print nothing. The
  // failures are the second and fourth sources, so with two jobs each runs beside a good file.
  EXPECT_EQ(
      Run({"-q", "-j", "2", "--config", ConfigWithoutSilentSound(), "-o", out, TestClip("clip.mp4"),
           TestClip("video_only.mp4"), TestClip("clip.avi"), TestClip("not_video.avi")}),
      kExitSomeFailed);
  const std::vector<std::string> results = SplitLines(out_);
  ASSERT_EQ(results.size(), 2u) << out_;
  // A prefix is enough: the line goes on with a hint about --silent-sound, which
  // VideoWithoutSoundConvertsWithSilenceOnlyWhenAsked compares in full.
  EXPECT_EQ(results[0].rfind(out + "/video_only.QRF  -  This file has no sound.", 0), 0u)
      << results[0];
  EXPECT_EQ(results[1], out + "/not_video.QRF  -  This is not a video file.");
  EXPECT_EQ(err_, "");
  EXPECT_TRUE(fs::exists(out + "/clip.QRF"));
}

TEST_F(QrfconvRun, SourcesThatAreNoReadableFilesSaySo) {
  const std::string out = scratch_ / "out";
  // A folder with a video's extension, so the name alone cannot tell the program what it is.
  fs::create_directories(scratch_ / "folder.avi");
  fs::create_directory(out);
  const std::pair<std::string, std::string> cases[] = {
      {scratch_ / "missing.avi", "/missing.QRF  -  The file cannot be found."},
      {scratch_ / "folder.avi", "/folder.QRF  -  This is a folder, not a video file."},
      {TestClip("not_video.avi"), "/not_video.QRF  -  This is not a video file."},
      {TestClip("empty.mp4"), "/empty.QRF  -  This is not a video file."},
      {TestClip("no_index.mp4"), "/no_index.QRF  -  This file is damaged or incomplete."},
  };
  for (const auto& [source, line] : cases) {
    // One source a run, which lets the next line compare the whole output and so rule out extra
    // lines.
    EXPECT_EQ(Run({"-o", out, source}), kExitSomeFailed);
    EXPECT_EQ(out_, out + line + "\n");
  }
  // A default-constructed directory_iterator is the end iterator, and a new iterator over a folder
  // equals it when the folder has no entries. It shows here that the five failures left no file
  // behind.
  EXPECT_EQ(fs::directory_iterator(out), fs::directory_iterator());
}

TEST_F(QrfconvRun, RangeWithoutPicturesFailsAndWritesNothing) {
  const std::string out = scratch_ / "out";
  fs::create_directory(out);
  // The clip is 3 seconds long. A start of exactly 0:00:03 already counts as after the end, since
  // no picture is left to show. With no --start the range begins at 0, so an end of 0 makes it
  // empty.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--start", "100"}, "The start lies after the end of the file (0:00:03)."},
      {{"--start", "0:00:03"}, "The start lies after the end of the file (0:00:03)."},
      {{"--end", "0"}, "The end does not lie after the start (0:00:00)."},
  };
  for (const auto& [range, text] : cases) {
    std::vector<std::string> args = range;
    args.insert(args.end(), {"-o", out, TestClip("clip.mp4")});
    EXPECT_EQ(Run(args), kExitSomeFailed) << text;
    EXPECT_EQ(out_, out + "/clip.QRF  -  " + text + "\n");
    // Checked after each case, so a leftover file is reported with the range that caused it.
    EXPECT_EQ(fs::directory_iterator(out), fs::directory_iterator());
  }
}

// Records that no quality fits (static, noise) are smoothed and the file is
// kept, saying how long was smoothed; a range mostly of static, or a rate
// too low for the video itself, still fails it.
TEST_F(QrfconvRun, AFewRecordsOfStaticAreSmoothedTooManyFailTheFile) {
  const std::string rateTooLow = "Please select larger graphic data size or smaller frame rate.";
  // The static fills about one second near 14. From 13 to 16 it is a third of the range, which
  // still converts; from 14 to 15 it is the whole range, which fails.
  const struct {
    const char* what;
    std::vector<std::string> options;
    const char* clip;
    bool converts;
  } cases[] = {
      // At its own size: scaled down, the noise would be averaged into
      // something a record holds.
      {"a second of static in 30", {"--size", "320x240"}, "static_1s.mp4", true},
      {"a second of static in 3",
       {"--size", "320x240", "--start", "13", "--end", "16"},
       "static_1s.mp4",
       true},
      {"a range of static alone",
       {"--size", "320x240", "--start", "14", "--end", "15"},
       "static_1s.mp4",
       false},
      {"a rate far too low for any picture", {"--rate", "2"}, "conversion_10s.avi", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The descriptions hold no slash, so filename() returns them whole, spaces included. Each case
    // thus gets its own folder, and a new description must be unique and without a slash.
    const std::string out = scratch_ / fs::path(c.what).filename();
    fs::create_directory(out);
    std::vector<std::string> args{"-o", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(TestClip(c.clip));
    const std::string qrf = out + "/" + fs::path(c.clip).stem().string() + ".QRF";
    if (!c.converts) {
      EXPECT_EQ(Run(args), kExitSomeFailed);
      // The failure may be the whole output or follow another line, such as the note about the
      // playing rate. The leading "\n" in the first form makes sure that the match starts a line.
      EXPECT_TRUE(out_.ends_with("\n" + qrf + "  -  " + rateTooLow + "\n") ||
                  out_ == qrf + "  -  " + rateTooLow + "\n")
          << out_;
      EXPECT_FALSE(fs::exists(qrf));
      continue;
    }
    ASSERT_EQ(Run(args), kExitConverted) << out_ << err_;
    // The static's second, give or take the records it shares.
    EXPECT_NE(out_.find(" KB  Finish (1."), std::string::npos) << out_;
    EXPECT_NE(out_.find(" s of noise smoothed to fit)\n"), std::string::npos) << out_;
    // Smoothing must still leave a file whose structure holds up, not just one that was reported
    // as finished.
    EXPECT_EQ(Run({"--inspect", qrf}), kExitConverted) << out_;
  }
}

// Where records of the chosen size cannot group the chosen rate, the rate
// the files will play is said once, before them.
TEST_F(QrfconvRun, SaysTheRateTheFilesPlayWhereItIsNotTheChosenOne) {
  const std::string out = scratch_ / "out";
  fs::create_directory(out);
  const std::string note =
      "The files play 14 pictures a second, the nearest to 15 that records of 240-row pictures "
      "allow.\n";
  ASSERT_EQ(Run({"--size", "320x240", "--fps", "15", "-o", out, TestClip("clip.mp4")}),
            kExitConverted);
  // starts_with on the note and the result line together proves the order and that nothing stands
  // between them.
  EXPECT_TRUE(out_.starts_with(note + out + "/clip.QRF  ")) << out_;
  // A rate of 20 needs no adjustment at this size, so the result line must come first. The file
  // from the run before is replaced and keeps its plain name.
  EXPECT_EQ(Run({"--size", "320x240", "--fps", "20", "-o", out, TestClip("clip.mp4")}),
            kExitConverted);
  EXPECT_TRUE(out_.starts_with(out + "/clip.QRF  ")) << out_;
  // The note is not a failure, so -q hides it along with the result line, although the rate is
  // adjusted again.
  EXPECT_EQ(Run({"-q", "--size", "320x240", "--fps", "15", "-o", out, TestClip("clip.mp4")}),
            kExitConverted);
  EXPECT_EQ(out_, "");
}

TEST_F(QrfconvRun, QuietShowsOnlyFailures) {
  const std::string out = scratch_ / "out";
  fs::create_directory(out);
  EXPECT_EQ(Run({"-q", "-o", out, TestClip("clip.mp4")}), kExitConverted);
  EXPECT_EQ(out_, "");
  // The same option with a source that fails: the reason must still get through.
  EXPECT_EQ(
      Run({"-q", "--config", ConfigWithoutSilentSound(), "-o", out, TestClip("video_only.mp4")}),
      kExitSomeFailed);
  EXPECT_NE(out_.find("This file has no sound."), std::string::npos) << out_;
}

// Silence codes as a data chunk of zero bytes: every block starts from 0 at
// the smallest step and every sample repeats it.
bool SilentSoundPart(const std::string& qrf, std::int64_t audioBytes) {
  const std::string file = testing::ReadAll(qrf);
  const std::size_t data = file.find("data");
  // Without this check a sound part with no samples would count as silent, because all_of is true
  // for an empty range, and an end before the start would be no valid range at all.
  if (data == std::string::npos || data + 8 >= static_cast<std::size_t>(audioBytes)) return false;
  return std::all_of(file.begin() + static_cast<std::ptrdiff_t>(data + 8),
                     file.begin() + audioBytes, [](char c) { return c == 0; });
}

TEST_F(QrfconvRun, VideoWithoutSoundConvertsWithSilenceOnlyWhenAsked) {
  const std::string out = scratch_ / "out";
  fs::create_directory(out);
  const std::string qrf = out + "/video_only.QRF";
  const std::string silenceOff = ConfigWithoutSilentSound();
  // Run first, while the folder is still empty, so that the check for a missing file below means
  // something. The later runs write to the same path.
  EXPECT_EQ(Run({"--config", silenceOff, "-o", out, TestClip("video_only.mp4")}), kExitSomeFailed);
  EXPECT_EQ(out_, qrf + "  -  This file has no sound. Use --silent-sound to convert it with " +
                      "silence.\n");
  EXPECT_FALSE(fs::exists(qrf));

  // The shipped config.ini asks for it.
  ASSERT_EQ(Run({"-o", out, TestClip("video_only.mp4")}), kExitConverted) << out_ << err_;
  EXPECT_TRUE(SilentSoundPart(qrf, InspectQrf(qrf).audioBytes));

  struct Case {
    std::vector<std::string> options;
    int sampleRate;
    int channels;
    double seconds;
  };
  // The clip lasts 3 seconds, so the first two cases expect 3.0; the third takes seconds 1 to 2
  // and expects 1.0. Together they cover mono and stereo at three sample rates.
  const Case cases[] = {
      {{"--sample-rate", "8000", "--mono"}, 8000, 1, 3.0},
      {{"--sample-rate", "44100", "--stereo"}, 44100, 2, 3.0},
      {{"--sample-rate", "22050", "--stereo", "--start", "1", "--end", "2"}, 22050, 2, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sampleRate);
    // The config turns silence off and the option asks for it, so a conversion here shows that the
    // command line wins over the config.
    std::vector<std::string> args{"--config", silenceOff, "--silent-sound", "-o", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(TestClip("video_only.mp4"));
    ASSERT_EQ(Run(args), kExitConverted) << out_ << err_;
    EXPECT_NE(out_.find("Finish"), std::string::npos) << out_;
    const QrfInspection inspection = InspectQrf(qrf);
    // Fatal, since rates and lengths read from a broken file would only add misleading failures.
    ASSERT_TRUE(inspection.Sound()) << DescribeInspection(qrf, inspection);
    EXPECT_EQ(inspection.sampleRate, c.sampleRate);
    EXPECT_EQ(inspection.channels, c.channels);
    // The range's length, to within one picture and an ADPCM block.
    EXPECT_NEAR(inspection.AudioSeconds(), c.seconds, 0.1);
    // Compares sound with pictures directly: both could lie within tolerance of the expected
    // length and yet drift apart from each other.
    EXPECT_NEAR(inspection.AudioSeconds(), inspection.PictureSeconds(), 0.15);
    EXPECT_TRUE(SilentSoundPart(qrf, inspection.audioBytes));
  }
}

// Rows of these widths are not a multiple of 16 pixels; converting them once
// wrote past the picture buffer.
TEST_F(QrfconvRun, UnalignedPictureSizesConvert) {
  // The remainders by 16 are 10 for 426 and 8 for 360, 120 and 1080.
  for (const char* clip :
       {"size_426x240.avi", "size_360x640.mp4", "size_120x160.avi", "size_1080x144.mkv"}) {
    SCOPED_TRACE(clip);
    const std::string out = scratch_ / fs::path(clip).stem();
    fs::create_directory(out);
    // No size is given, so the configured one applies to sources that are both wider and taller
    // than they are high or wide.
    ASSERT_EQ(Run({"-o", out, TestClip(clip)}), kExitConverted) << err_;
    EXPECT_NE(out_.find("Finish"), std::string::npos) << out_;
    const std::string qrf = out + "/" + fs::path(clip).stem().string() + ".QRF";
    EXPECT_EQ(Run({"--inspect", qrf}), kExitConverted) << out_;
  }
}

TEST_F(QrfconvRun, InspectRefusesADamagedFile) {
  const std::string out = scratch_ / "out";
  fs::create_directory(out);
  ASSERT_EQ(Run({"-q", "-o", out, TestClip("clip.mp4")}), kExitConverted);
  const std::string good = out + "/clip.QRF";
  // The offsets below are counted from this file's own audioBytes, so they hit the same fields
  // whatever the length of the sound.
  const QrfInspection inspection = InspectQrf(good);
  ASSERT_TRUE(inspection.Sound());

  struct Damage {
    const char* what;
    std::int64_t offset;  // negative: cut the file this many bytes short
    std::uint8_t value;
  };
  const std::int64_t records = inspection.audioBytes + 51;
  // One kind of damage each: a file that ends too early, and single bytes changed where the sound
  // ends, shortly after it, and at the start of the records.
  const Damage damages[] = {
      {"cut short", -5, 0},
      {"bad magic", inspection.audioBytes, 'X'},
      {"fixed byte", inspection.audioBytes + 15, 0},
      {"length field", records + 2, 0xFF},
      {"JPEG start", records + 3, 0},
  };
  for (const Damage& d : damages) {
    const std::string damaged = scratch_ / "damaged.QRF";
    // A fresh copy for each case, so damages do not add up and a reported problem belongs to the
    // one just made.
    fs::copy_file(good, damaged, fs::copy_options::overwrite_existing);
    if (d.offset < 0) {
      // file_size is unsigned, so adding -5 wraps around and comes out as the size less 5.
      fs::resize_file(damaged, fs::file_size(damaged) + d.offset);
    } else {
      // Opening with both in and out keeps the contents; out alone would empty the file before the
      // one byte is written.
      std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(d.offset);
      file.put(static_cast<char>(d.value));
    }
    EXPECT_EQ(Run({"--inspect", damaged}), kExitSomeFailed) << d.what;
    EXPECT_NE(out_.find("problem:"), std::string::npos) << d.what << "\n" << out_;
  }
}

TEST_F(QrfconvRun, InspectNamesFilesThatAreNoQrfFiles) {
  const std::string text = scratch_ / "notes.QRF";
  const std::string empty = scratch_ / "empty.QRF";
  testing::WriteText(text, "not a QRF file at all\n");
  testing::WriteText(empty, "");
  // A missing file gets its own verdict. The other three exist and differ in kind: plain text, no
  // bytes at all, and a real video that is no QRF file.
  const std::pair<std::string, const char*> cases[] = {
      {scratch_ / "missing.QRF", "  not found\n"},
      {text, "  not a QRF file\n"},
      {empty, "  not a QRF file\n"},
      {TestClip("clip.avi"), "  not a QRF file\n"},
  };
  for (const auto& [file, verdict] : cases) {
    EXPECT_EQ(Run({"--inspect", file}), kExitSomeFailed) << file;
    EXPECT_EQ(out_, file + "\n" + verdict);
  }
}

TEST_F(QrfconvRun, SourceThatWouldBeItsOwnDestinationIsLeftAlone) {
  // The source already has the name and folder that its result would get, so both paths are the
  // same file. Its contents are still those of an MP4.
  const std::string source = scratch_ / "clip.QRF";
  fs::copy_file(TestClip("clip.mp4"), source);
  EXPECT_EQ(Run({"-o", scratch_.path().string(), source}), kExitSomeFailed);
  EXPECT_EQ(fs::file_size(source), fs::file_size(TestClip("clip.mp4")));
  // The division drops the remainder, as the program's line must too: 5000 bytes show as 4 KB.
  EXPECT_EQ(out_, source + "  " + std::to_string(fs::file_size(source) / 1024) +
                      " KB  Not converted: the destination is the source itself\n");
}

// Ctrl-C, kill, a closed terminal and Ctrl-\ alike.
TEST_F(QrfconvRun, StopSignalStopsTheRunningFileAndLeavesNothing) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    const std::string out = scratch_ / ("out" + std::to_string(signal));
    fs::create_directory(out);
    // A long job: many large pictures a second.
    QrfconvProcess program(scratch_,
                           {"-o", out, "--size", "320x240", "--fps", "30", "--rate", "200",
                            TestClip("conversion_10s.avi"), TestClip("clip.mp4")},
                           "qrfconv" + std::to_string(signal));
    while (!program.CaptureRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    program.Interrupt(signal);
    // Wait reports death by a signal as 128 plus its number, such as 143 for SIGTERM. One status
    // for all four signals means that the program catches them and exits by itself.
    EXPECT_EQ(program.Wait(), kExitInterrupted);
    EXPECT_NE(program.Out().find("conversion_10s.QRF  -  Cancel"), std::string::npos)
        << program.Out();
    EXPECT_EQ(fs::directory_iterator(out), fs::directory_iterator())
        << "no destination, no next file";
    // The capture file seen above must be gone as well, together with anything else under the
    // program's temporary folder.
    EXPECT_EQ(program.TemporaryFiles(), std::vector<std::string>{});
  }
}

// The signal goes to qrfconv alone, as `kill` sends it: it stops each
// running file itself, and starts no other.
TEST_F(QrfconvRun, StopWithFilesAtOnceStopsEveryFileAndLeavesNothing) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const std::string out = scratch_ / ("out" + std::to_string(signal));
    fs::create_directory(out);
    // The same long clip twice keeps both jobs busy, and the short third one has to wait for a
    // free place.
    QrfconvProcess program(scratch_, {"-j", "2", "-o", out, "--size", "320x240", "--fps", "30",
                                      "--rate", "200", TestClip("conversion_10s.avi"),
                                      TestClip("conversion_10s.avi"), TestClip("clip.mp4")});
    while (!program.CaptureRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    program.Interrupt(signal);
    EXPECT_EQ(program.Wait(), kExitInterrupted);
    // The whole output is compared, so a line for the third source would fail the test. The second
    // job shows the numbered name it was given although it never finished.
    EXPECT_EQ(program.OutLines(),
              (std::vector<std::string>{out + "/conversion_10s.QRF  -  Cancel",
                                        out + "/conversion_10s (2).QRF  -  Cancel"}));
    EXPECT_EQ(fs::directory_iterator(out), fs::directory_iterator())
        << "no destination, no next file";
    EXPECT_EQ(program.TemporaryFiles(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qrfconv
