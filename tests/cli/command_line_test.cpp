// qrfconv's options: how they parse, what they default to from config.ini,
// and the one-line refusals of bad values.
#include "command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "conversion_settings.h"
#include "support/scratch_folder.h"

namespace qrfconv {
namespace {

using testing::ScratchFolder;

// An empty result means the line was accepted; otherwise it holds the text of the refusal.
std::optional<std::string> Parse(std::vector<std::string> args, CommandLine* line) {
  return ParseCommandLine(args, line);
}

// Each row pairs a command line with a check of what it must set. Apart from --help and --version,
// the rows carry an operand, since a line with no files to work on is refused.
TEST(CommandLine, ValidOptionsSetTheirValues) {
  struct Case {
    std::vector<std::string> args;
    std::function<bool(const CommandLine&)> holds;
    const char* what;
  };
  // A value may follow its option as the next argument or after "=". Times are kept in tenths of a
  // second: 0:01:05 is 65 seconds and reads 650, 0:01:02.5 reads 625, and a bare 3723 counts as
  // seconds and reads 37230. Rotation is kept as a code: 0 for none, 1 for left, 2 for 180 and 3
  // for right.
  const Case cases[] = {
      {{"a.avi"},
       [](auto& l) {
         // An option that was not typed leaves its override empty rather than at a default, so
         // that config.ini can still decide the value later. The number of jobs has a default of
         // its own, 1.
         return l.files == std::vector<std::string>{"a.avi"} && !l.overrides.width && l.jobs == 1 &&
                l.jobDestination.empty();
       },
       "plain file"},
      {{"--size", "160x120", "a"},
       [](auto& l) { return *l.overrides.width == 160 && *l.overrides.height == 120; },
       "size"},
      {{"--size=96X64", "a"},
       [](auto& l) { return *l.overrides.width == 96 && *l.overrides.height == 64; },
       "size with = and X"},
      {{"--fit", "screen", "a"},
       [](auto& l) { return *l.overrides.fitWhole == false; },
       "fit screen"},
      {{"--fit=whole", "a"}, [](auto& l) { return *l.overrides.fitWhole == true; }, "fit whole"},
      {{"--fps", "15", "a"}, [](auto& l) { return *l.overrides.frameRate == 15; }, "fps"},
      {{"--rate", "25", "a"}, [](auto& l) { return *l.overrides.graphicRate == 25; }, "rate"},
      {{"--sample-rate", "11025", "a"},
       [](auto& l) { return *l.overrides.sampleRate == 11025; },
       "sample rate"},
      {{"--mono", "a"}, [](auto& l) { return *l.overrides.channels == 1; }, "mono"},
      {{"--stereo", "a"}, [](auto& l) { return *l.overrides.channels == 2; }, "stereo"},
      {{"--mono", "--stereo", "a"},
       [](auto& l) { return *l.overrides.channels == 2; },
       "last one wins"},
      {{"--rotate", "left", "a"},
       [](auto& l) { return *l.overrides.rotation == 1; },
       "rotate left"},
      {{"--rotate", "180", "a"}, [](auto& l) { return *l.overrides.rotation == 2; }, "rotate 180"},
      {{"--crop", "auto", "a"}, [](auto& l) { return l.overrides.crop->automatic; }, "crop auto"},
      {{"--crop=none", "a"},
       [](auto& l) {
         // "none" is a crop that was given, with four zero sides, and not an absent override. The
         // difference matters when settings are resolved: an absent one lets config.ini's Auto
         // Crop decide, while this one overrules it.
         const options::PictureCrop c = *l.overrides.crop;
         return !c.automatic && c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0;
       },
       "crop none"},
      {{"--crop", "8:60:10:0", "a"},
       [](auto& l) {
         // The order is left, top, right, bottom. The four numbers all differ, so two sides
         // swapped by the parser would fail here.
         const options::PictureCrop c = *l.overrides.crop;
         return !c.automatic && c.left == 8 && c.top == 60 && c.right == 10 && c.bottom == 0;
       },
       "crop sides"},
      {{"--rotate", "right", "a"},
       [](auto& l) { return *l.overrides.rotation == 3; },
       "rotate right"},
      {{"--rotate", "0", "a"}, [](auto& l) { return *l.overrides.rotation == 0; }, "no rotation"},
      {{"--mirror", "lr", "a"}, [](auto& l) { return *l.overrides.mirror == 1; }, "mirror lr"},
      {{"--mirror", "tb", "a"}, [](auto& l) { return *l.overrides.mirror == 2; }, "mirror tb"},
      {{"--accuracy", "0", "a"}, [](auto& l) { return *l.overrides.accuracy == 0; }, "accuracy"},
      {{"--optimizer", "a"}, [](auto& l) { return l.overrides.optimizer; }, "optimizer"},
      {{"--silent-sound", "a"}, [](auto& l) { return l.overrides.silentSound; }, "silent sound"},
      {{"--exact-decode", "a"}, [](auto& l) { return l.overrides.exactDecode; }, "exact decode"},
      {{"--level-loudness", "a"},
       [](auto& l) { return l.overrides.levelLoudness; },
       "level loudness"},
      {{"--start", "0:01:05", "a"},
       [](auto& l) { return *l.overrides.startTenths == 650; },
       "start time"},
      {{"--start", "1.5", "a"},
       [](auto& l) { return *l.overrides.startTenths == 15; },
       "start decimal"},
      {{"--end", "0:01:02.5", "a"},
       [](auto& l) { return *l.overrides.endTenths == 625; },
       "end decimal"},
      {{"--end", "3723", "a"},
       [](auto& l) { return *l.overrides.endTenths == 37230; },
       "end seconds"},
      {{"--profile", "Long play", "a"},
       [](auto& l) { return *l.overrides.profile == "Long play"; },
       "profile"},
      {{"--config", "x.ini", "a"}, [](auto& l) { return l.configPath == "x.ini"; }, "config"},
      {{"-o", "out", "a"}, [](auto& l) { return l.outputFolder == "out"; }, "output folder"},
      {{"-q", "a"}, [](auto& l) { return l.quiet; }, "quiet"},
      {{"-j", "2", "a"}, [](auto& l) { return l.jobs == 2; }, "jobs"},
      {{"--jobs", "64", "a"}, [](auto& l) { return l.jobs == 64; }, "most jobs"},
      {{"--jobs=1", "a"}, [](auto& l) { return l.jobs == 1; }, "jobs with ="},
      {{"--job-destination", "x (2).QRF", "a"},
       [](auto& l) { return l.jobDestination == "x (2).QRF"; },
       "destination of a -j process"},
      {{"--", "--size", "-q"},
       [](auto& l) {
         // Both operands are spelled like real options, so this fails if parsing goes on past the
         // "--".
         return l.files == std::vector<std::string>{"--size", "-q"};
       },
       "operands after --"},
      {{"--audio-track", "2", "a"},
       [](auto& l) { return *l.overrides.audioTrack == "2"; },
       "sound track by number"},
      {{"--audio-track=DE", "a"},
       [](auto& l) { return *l.overrides.audioTrack == "DE"; },
       "sound track by language, as typed"},
      {{"--help"}, [](auto& l) { return l.action == Action::Help; }, "help"},
      {{"--version"}, [](auto& l) { return l.action == Action::Version; }, "version"},
      {{"--inspect", "a.QRF"}, [](auto& l) { return l.action == Action::Inspect; }, "inspect"},
  };
  for (const Case& c : cases) {
    // A new line for each row, so no value set by an earlier row can satisfy a later check.
    CommandLine line;
    const auto error = Parse(c.args, &line);
    EXPECT_FALSE(error) << c.what << ": " << error.value_or("");
    EXPECT_TRUE(c.holds(line)) << c.what;
  }
}

// The refusal has to contain the option's name. As "--jobs" itself contains "-j", the rows that
// look for "-j" accept either spelling, while those that look for "--jobs" need the long one.
TEST(CommandLine, BadValuesAreRefusedNamingTheOption) {
  struct Case {
    std::vector<std::string> args;
    const char* named;
  };
  // Many rows sit just outside a limit: 0 and 65536 for a size, 0 and 256 for --fps, -1 and 101
  // for --accuracy, 0 and 65 for the jobs. Others show that the whole value must parse, so "25KB",
  // "12.5" for --fps and a crop with a trailing space are refused. An end equal to the start is
  // refused under --end, and --job-destination is refused with two files.
  const Case cases[] = {
      {{"--size", "160", "a"}, "--size"},
      {{"--size", "0x120", "a"}, "--size"},
      {{"--size", "160x-1", "a"}, "--size"},
      {{"--size", "x", "a"}, "--size"},
      {{"--size", "65536x120", "a"}, "--size"},
      {{"--fit", "all", "a"}, "--fit"},
      {{"--fps", "0", "a"}, "--fps"},
      {{"--fps", "256", "a"}, "--fps"},
      {{"--fps", "12.5", "a"}, "--fps"},
      {{"--rate", "0", "a"}, "--rate"},
      {{"--rate", "16384", "a"}, "--rate"},
      {{"--rate", "25KB", "a"}, "--rate"},
      {{"--sample-rate", "16000", "a"}, "--sample-rate"},
      {{"--rotate", "90", "a"}, "--rotate"},
      {{"--mirror", "both", "a"}, "--mirror"},
      {{"--crop", "yes", "a"}, "--crop"},
      {{"--crop", "", "a"}, "--crop"},
      {{"--crop", "8:60:10", "a"}, "--crop"},
      {{"--crop", "8:60:10:0:0", "a"}, "--crop"},
      {{"--crop", "8:-60:10:0", "a"}, "--crop"},
      {{"--crop", "8::10:0", "a"}, "--crop"},
      {{"--crop", "8:60:10:0 ", "a"}, "--crop"},
      {{"--crop", "0:0:0:65536", "a"}, "--crop"},
      {{"--crop", "AUTO", "a"}, "--crop"},
      {{"--accuracy", "101", "a"}, "--accuracy"},
      {{"--accuracy", "-1", "a"}, "--accuracy"},
      {{"--start", "1:5:00", "a"}, "--start"},
      {{"--start", "0:60:00", "a"}, "--start"},
      {{"--end", "-3", "a"}, "--end"},
      {{"--end", "soon", "a"}, "--end"},
      {{"--profile", "", "a"}, "--profile"},
      {{"-o", "", "a"}, "-o"},
      {{"--fps"}, "--fps"},
      {{"--colour", "a"}, "--colour"},
      {{"--mono=1", "a"}, "--mono"},
      {{"--start", "5", "--end", "5", "a"}, "--end"},
      {{"-j", "0", "a"}, "-j"},
      {{"-j", "65", "a"}, "-j"},
      {{"--jobs", "two", "a"}, "--jobs"},
      {{"--audio-track", "0", "a"}, "--audio-track"},
      {{"--audio-track", "256", "a"}, "--audio-track"},
      {{"--audio-track", "english", "a"}, "--audio-track"},
      {{"--audio-track", "e1", "a"}, "--audio-track"},
      {{"--jobs=1.5", "a"}, "--jobs"},
      {{"--jobs", "-2", "a"}, "--jobs"},
      {{"a", "-j"}, "-j"},
      {{"--job-destination", "x.QRF", "a", "b"}, "--job-destination"},
      {{"--job-destination", "", "a"}, "--job-destination"},
  };
  for (const Case& c : cases) {
    CommandLine line;
    const auto error = Parse(c.args, &line);
    // Stops the test at the first row that is accepted, because the checks below read the
    // refusal's text.
    ASSERT_TRUE(error) << c.args[0];
    EXPECT_NE(error->find(c.named), std::string::npos) << *error;
    EXPECT_EQ(error->find('\n'), std::string::npos) << *error;
  }
}

TEST(CommandLine, RefusalsStateTheRange) {
  struct Case {
    const char* option;
    const char* value;
    const char* range;
  };
  // The range is stated whatever is wrong with the value: too small, too large, incomplete as the
  // lone 160, or no number at all as "many".
  const Case cases[] = {
      {"--size", "0x120", "each from 1 to 65535"},
      {"--size", "160x65536", "each from 1 to 65535"},
      {"--size", "160", "each from 1 to 65535"},
      {"-j", "0", "from 1 to 64"},
      {"--jobs", "65", "from 1 to 64"},
      {"-j", "many", "from 1 to 64"},
  };
  for (const Case& c : cases) {
    CommandLine line;
    const auto error = Parse({c.option, c.value, "a"}, &line);
    ASSERT_TRUE(error) << c.option << " " << c.value;
    EXPECT_NE(error->find(c.range), std::string::npos) << *error;
  }
}

// Each process of -j gets the options as typed, and neither -j nor the files.
TEST(CommandLine, KeepsTheOptionsForTheProcessesOfJobs) {
  CommandLine line;
  // Options and files are mixed on purpose, and the number of jobs is given twice in both
  // spellings. The call must be accepted before the three lists below mean anything.
  ASSERT_FALSE(Parse({"-j", "2", "--size", "96x64", "a.avi", "--fit=screen", "-q", "--jobs=3",
                      "--mono", "b.avi", "--", "-c.avi"},
                     &line));
  // "-j" goes together with its separate value "2", and so does "--jobs=3". The rest keeps its
  // typed order and its split into arguments, which matters because a later option can overrule an
  // earlier one, as --stereo does --mono.
  EXPECT_EQ(line.jobOptions,
            (std::vector<std::string>{"--size", "96x64", "--fit=screen", "-q", "--mono"}));
  // "-c.avi" counts as a file because it follows "--", and the "--" itself lands in neither list.
  EXPECT_EQ(line.files, (std::vector<std::string>{"a.avi", "b.avi", "-c.avi"}));
  // The later --jobs=3 overrules the earlier -j 2.
  EXPECT_EQ(line.jobs, 3);
}

TEST(CommandLine, NeedsFilesToWorkOn) {
  CommandLine line;
  // True means refused here. Options alone do not make up for missing files, and neither does
  // --inspect, while --help needs none.
  EXPECT_TRUE(Parse({}, &line));
  EXPECT_TRUE(Parse({"--size", "96x64"}, &line));
  EXPECT_TRUE(Parse({"--inspect"}, &line));
  EXPECT_FALSE(Parse({"--help"}, &line));
}

// The shipped profiles' shape: a size list, rate lists, two profiles.
constexpr const char* kConfig = R"([Transcoding Option]
Resolution=96X64,128X128,160X120
Default Resolution=2
Graphic Rate=5 KB/Sec,10 KB/Sec,20 KB/Sec,40 KB/Sec
Frame Rate=10 Frame/Sec,12 Frame/Sec,15 Frame/Sec
Predefine0=Good
Predefine1=Long play
Default Predefine=0
Predefine Compression0=1,2,3
Predefine Sampling0=44100
Predefine FrameRate0=2
Predefine Channel0=2
Predefine Compression1=0,0,1
Predefine Sampling1=11025
Predefine FrameRate1=0
Predefine Channel1=1
Compression Accuracy=150
Graphic Mirror=2
Preview Interval=5
Conversion Ready Time=7
)";

// Runs a command line through both stages, parsing and then resolving against a config.ini in a
// scratch folder. Each test starts with kConfig in that file; a test that needs other keys
// rewrites the file before it calls Resolve. The folder must stay declared before config_, whose
// path is built from it.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override { testing::WriteText(config_, kConfig); }

  // Puts --config in front and one file at the end, so a test passes just the options it is about.
  // A refusal from either stage comes back the same way, and when parsing refuses, the settings
  // are left untouched.
  std::optional<std::string> Resolve(std::vector<std::string> args, ConversionSettings* s) {
    args.insert(args.begin(), {"--config", config_});
    args.push_back("a.avi");
    CommandLine line;
    if (auto error = ParseCommandLine(args, &line)) return error;
    return ResolveSettings(line, ChooseConfigPath(line), s);
  }

  ScratchFolder folder_;
  std::string config_ = folder_ / "config.ini";
};

TEST_F(Settings, DefaultsAreTheProgramsStartingOptions) {
  ConversionSettings s;
  ASSERT_FALSE(Resolve({}, &s));
  const TranscodeParams& p = s.params;
  EXPECT_EQ(p.targetWidth, 160);  // "Default Resolution" 2
  EXPECT_EQ(p.targetHeight, 120);
  // kConfig has no key for fitting or rotation, so these two are the program's own defaults.
  EXPECT_EQ(p.fitWhole, 1);
  EXPECT_EQ(p.rotation, 0);
  EXPECT_EQ(p.sampleRate, 44100);  // profile "Good"
  EXPECT_EQ(p.channels, 2);
  // "Predefine FrameRate0" is 2, a position in the Frame Rate list counted from 0: 10, 12, 15.
  EXPECT_EQ(p.frameRate, 15);
  EXPECT_EQ(p.graphicRate, 40);  // its third size's rate item, 3
  // config.ini asks for 150 and gets the upper limit of 100. A value out of range is cut down when
  // it comes from the file, but refused when it is typed after --accuracy.
  EXPECT_EQ(p.compressionAccuracy, 100);
  EXPECT_EQ(p.mirror, 2);
  EXPECT_EQ(p.previewInterval, 5);
  EXPECT_EQ(p.graphicOptimizer, 0);
  EXPECT_EQ(p.silentSound, 0);
  EXPECT_EQ(s.readyTimeMs, 7);
  // No trim given leaves both ends empty, which differs from a start or end of zero.
  EXPECT_FALSE(s.startTenths);
  EXPECT_FALSE(s.endTenths);
}

TEST_F(Settings, OptionsOverrideSingleValues) {
  ConversionSettings s;
  // The profile fills in the rates, and the single options then replace what they name. The values
  // differ from the profile's or config.ini's own, so an ignored option shows: the profile alone
  // would give mono and 10 frames a second.
  ASSERT_FALSE(Resolve({"--profile", "Long play", "--size", "96x64", "--stereo", "--fps", "12",
                        "--fit", "screen", "--rotate", "right", "--mirror", "none", "--accuracy",
                        "70", "--start", "5", "--end", "0:00:09"},
                       &s));
  const TranscodeParams& p = s.params;
  EXPECT_EQ(p.targetWidth, 96);
  EXPECT_EQ(p.targetHeight, 64);
  EXPECT_EQ(p.sampleRate, 11025);  // from the profile
  // "Predefine Compression1" is 0,0,1, one item for each listed size. 96X64 is the first, so item
  // 0 gives 5 KB/Sec. Looked up by the default third size it would be item 1, 10 KB/Sec, so the
  // typed size must be settled before the rate.
  EXPECT_EQ(p.graphicRate, 5);     // the profile's rate for the first size
  EXPECT_EQ(p.channels, 2);        // overridden
  EXPECT_EQ(p.frameRate, 12);
  EXPECT_EQ(p.fitWhole, 0);
  EXPECT_EQ(p.rotation, 3);
  // "none" overrules the Graphic Mirror=2 of config.ini.
  EXPECT_EQ(p.mirror, 0);
  EXPECT_EQ(p.compressionAccuracy, 70);
  EXPECT_EQ(*s.startTenths, 50);
  EXPECT_EQ(*s.endTenths, 90);
}

// The option turns a switch on; config.ini's key does too, and the option
// cannot turn it off, as with --optimizer.
TEST_F(Settings, SwitchesComeFromTheOptionOrConfig) {
  struct Switch {
    const char* option;
    const char* key;
    // A pointer to the member, so one loop can check a different field of the block for each
    // switch.
    std::uint8_t TranscodeParams::*field;
  };
  const Switch switches[] = {
      {"--silent-sound", "Silent Sound", &TranscodeParams::silentSound},
      {"--exact-decode", "Exact Decode", &TranscodeParams::exactDecode},
      {"--level-loudness", "Level Loudness", &TranscodeParams::levelLoudness}};
  for (const Switch& on : switches) {
    // Each case is a line added to config.ini, the options typed, and the value expected. The last
    // one has the key at 0 and the option given, and the option wins.
    const std::tuple<std::string, std::vector<std::string>, int> cases[] = {
        {"", {}, 0},
        {"", {on.option}, 1},
        {std::string(on.key) + "=1\n", {}, 1},
        {std::string(on.key) + "=0\n", {on.option}, 1},
    };
    for (const auto& [key, args, set] : cases) {
      // kConfig ends with a line break and has a single section, so a key appended to it starts
      // its own line and falls under [Transcoding Option].
      testing::WriteText(config_, std::string(kConfig) + key);
      ConversionSettings s;
      ASSERT_FALSE(Resolve(args, &s)) << key;
      EXPECT_EQ(s.params.*on.field, set) << on.option << " " << key << args.size();
    }
  }
}

// Found borders unless config.ini turns them off; the option decides over
// the key either way.
TEST_F(Settings, CropComesFromTheOptionOrConfig) {
  struct Case {
    const char* key;
    std::vector<std::string> args;
    std::array<int, 5> block;  // autoCrop, left, top, right, bottom
  };
  // With no key and no option the borders are found automatically. Giving sides turns that off as
  // well as setting them, so 8:60:10:2 yields 0 for autoCrop and then the four numbers.
  const Case cases[] = {
      {"", {}, {1, 0, 0, 0, 0}},
      {"Auto Crop=0\n", {}, {0, 0, 0, 0, 0}},
      {"Auto Crop=1\n", {}, {1, 0, 0, 0, 0}},
      {"Auto Crop=0\n", {"--crop", "auto"}, {1, 0, 0, 0, 0}},
      {"Auto Crop=1\n", {"--crop", "none"}, {0, 0, 0, 0, 0}},
      {"", {"--crop", "8:60:10:2"}, {0, 8, 60, 10, 2}},
  };
  for (const Case& c : cases) {
    testing::WriteText(config_, std::string(kConfig) + c.key);
    ConversionSettings s;
    ASSERT_FALSE(Resolve(c.args, &s)) << c.key;
    const TranscodeParams& p = s.params;
    // Compared as one array, so a failure prints all five values together.
    EXPECT_EQ((std::array<int, 5>{p.autoCrop, p.cropLeft, p.cropTop, p.cropRight, p.cropBottom}),
              c.block)
        << c.key << (c.args.empty() ? "" : c.args[1]);
  }
}

TEST_F(Settings, ProfileNamesMatchInAnyCase) {
  // The sample rate shows which profile was matched: 11025 belongs to "Long play" and 44100 to
  // "Good".
  const std::pair<const char*, int> cases[] = {
      {"long play", 11025}, {"LONG PLAY", 11025}, {"good", 44100}, {"gOOD", 44100}};
  for (const auto& [name, sampleRate] : cases) {
    ConversionSettings s;
    ASSERT_FALSE(Resolve({"--profile", name}, &s)) << name;
    EXPECT_EQ(s.params.sampleRate, sampleRate) << name;
  }
}

TEST_F(Settings, UnlistedSizeTakesTheRateOfTheClosestListedSize) {
  ConversionSettings s;
  // 120x120 has an area of 14400. The listed areas are 6144, 16384 and 19200, which lie 8256, 1984
  // and 4800 away, so the second size is taken. Item 2 of the profile's 1,2,3 applies to it, which
  // is 20 KB/Sec; the default size would have given 40.
  ASSERT_FALSE(Resolve({"--size", "120x120"}, &s));  // closest in area: 128X128
  EXPECT_EQ(s.params.graphicRate, 20);
}

TEST_F(Settings, UnusableValuesAreRefusedNamingTheOption) {
  ConversionSettings s;
  struct Case {
    std::string config;
    std::vector<std::string> args;
    const char* named;
  };
  // These lines parse well and fail when they are resolved. The refusal names the option with
  // which the user can put it right: a profile item of 9 with no such entry leads to --fps or
  // --rate, an unreadable size list to --size, and a size that needs the optimizer to --optimizer.
  const Case cases[] = {
      {kConfig, {"--profile", "Best"}, "--profile"},
      {kConfig, {"--size", "320x700"}, "--optimizer"},
      {"[Transcoding Option]\nPredefine0=Only\nPredefine FrameRate0=9\n", {}, "--fps"},
      {"[Transcoding Option]\nPredefine0=Only\nPredefine FrameRate0=0\nPredefine Compression0=9\n",
       {},
       "--rate"},
      {"[Transcoding Option]\nResolution=big\n", {}, "--size"},
  };
  for (const Case& c : cases) {
    testing::WriteText(config_, c.config);
    const auto error = Resolve(c.args, &s);
    ASSERT_TRUE(error) << c.named;
    EXPECT_NE(error->find(c.named), std::string::npos) << *error;
  }
  // The loop left its last row's config.ini in place, so the usual one goes back before the check
  // that must succeed.
  testing::WriteText(config_, kConfig);
  // The same size that was refused above is accepted once --optimizer is given.
  EXPECT_FALSE(Resolve({"--size", "320x700", "--optimizer"}, &s));
}

TEST_F(Settings, WithoutProfilesTheRatesMustBeGiven) {
  // With no profile in the file, nothing supplies a frame rate or a graphic rate, so resolving
  // without both options is refused.
  testing::WriteText(config_, "[Transcoding Option]\nResolution=96X64\n");
  ConversionSettings s;
  EXPECT_TRUE(Resolve({}, &s));
  ASSERT_FALSE(Resolve({"--fps", "10", "--rate", "25"}, &s));
  EXPECT_EQ(s.params.sampleRate, 22050);  // the program's initial 22 kHz, mono
  EXPECT_EQ(s.params.channels, 1);
}

TEST_F(Settings, MissingConfigFileIsAUsageError) {
  CommandLine line;
  // Called directly, as Resolve would add a --config of its own. Parsing accepts the path although
  // no such file was written; the file is looked for only when the settings are resolved.
  ASSERT_FALSE(ParseCommandLine({"--config", folder_ / "none.ini", "a.avi"}, &line));
  ConversionSettings s;
  const auto error = ResolveSettings(line, ChooseConfigPath(line), &s);
  // The config.ini that SetUp wrote lies in the same folder, and it must not be used in place of
  // the missing one.
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("--config"), std::string::npos);
}

}  // namespace
}  // namespace qrfconv
