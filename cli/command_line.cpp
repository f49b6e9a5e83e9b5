/*
 * Turns qrfconv's arguments into one CommandLine: files, an action, overrides for the conversion,
 * and the option words kept for handing on. ParseCommandLine walks the arguments once and looks
 * each option name up in a table of handlers; a handler parses the value text and stores the
 * result, and words outside the table go to ApplyFlag as plain flags. Rules that involve several
 * options are checked after the walk, because options may come in any order. Failure travels as
 * text throughout: an empty optional from a handler, from ApplyFlag or from ParseCommandLine means
 * success, while the value parsers use an empty optional for a refusal.
 */
#include "command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>
#include <string_view>
#include <utility>

#include "options/trim_time.h"

namespace qrfconv {
namespace {

// Whole decimal number, nothing else around it.
std::optional<long long> ParseWhole(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" fail. "12x" parses as 12
  // but stops before the x, which the comparison with `end` catches; a number too large for long
  // long comes back as an error.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Both ends belong to the range.
struct Range {
  long long low;
  long long high;
};

// The narrowing to int loses nothing, because the ranges used in this file end at 65535 or below;
// a range beyond int would need another return type.
std::optional<int> ParseInRange(std::string_view text, Range range) {
  const std::optional<long long> value = ParseWhole(text);
  if (!value || *value < range.low || *value > range.high) return std::nullopt;
  return static_cast<int>(*value);
}

// Matches the exact spelling, case included: "LR" is not "lr", and "08000" is not "8000" although
// the numbers are equal.
std::optional<int> ParseWord(std::string_view text,
                             std::initializer_list<std::pair<std::string_view, int>> words) {
  for (const auto& [word, value] : words) {
    if (text == word) return value;
  }
  return std::nullopt;
}

// Applies the value of one option; returns what a valid value looks like
// when this one is not.
using ValueHandler = std::function<std::optional<std::string>(const std::string&, CommandLine&)>;

// Joins a parser and a store step into one handler. `store` runs only on a parsed value, so a
// refused one leaves the CommandLine untouched. The lambda captures by copy because the handlers
// live on in a static table, long after this call's arguments are gone.
template <typename Parse, typename Store>
ValueHandler Checked(Parse parse, Store store, std::string expected) {
  return [=](const std::string& text, CommandLine& line) -> std::optional<std::string> {
    const auto value = parse(text);
    if (!value) return expected;
    store(*value, line);
    return std::nullopt;
  };
}

// The record's byte count is a 24-bit field, so 16383 KB/s is the most a
// one-record second can hold; 255 pictures per second fill the 8-bit rate.
constexpr Range kFrameRates{1, 255};
constexpr Range kGraphicRates{1, 16383};
constexpr Range kPictureSide{1, 65535};
// Each file takes a process and its memory; more than this only queues up
// on the cores a machine has.
constexpr Range kJobs{1, 64};

// Options a run with -j keeps to itself instead of handing them on.
bool ForThisRunOnly(std::string_view option) { return option == "-j" || option == "--jobs"; }

// Splits at the first x, so "160x120" gives 160 and 120. In "160x120x2" the second part is
// "120x2", which ParseWhole refuses, and "x120" fails on its empty width.
std::optional<std::pair<int, int>> ParseSize(std::string_view text) {
  const auto cross = text.find_first_of("xX");
  if (cross == std::string_view::npos) return std::nullopt;
  const std::optional<int> width = ParseInRange(text.substr(0, cross), kPictureSide);
  const std::optional<int> height = ParseInRange(text.substr(cross + 1), kPictureSide);
  if (!width || !height) return std::nullopt;
  return std::pair{*width, *height};
}

// A value taken as it is typed, refused only when empty.
template <typename Store>
ValueHandler TextOption(Store store, std::string expected) {
  // `--config=` and an empty argument after `--config` both arrive as an empty string and are
  // refused here.
  return Checked([](const std::string& t) { return t.empty() ? std::nullopt : std::optional(t); },
                 store, std::move(expected));
}

// TranscodeParams::audioTrack holds the number in a byte; a language is
// two or three letters, checked against a file's tracks once it is read.
std::optional<std::string> ParseSoundTrack(std::string_view text) {
  // The text is returned as typed, not the number, so a number and a language share one field: "2"
  // and "deu" pass, while "300" is out of range and not made of letters, so it fails both tests.
  if (ParseInRange(text, {1, 255})) return std::string(text);
  const bool letters =
      std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
  // The length test also turns away empty text, for which all_of is true.
  if (letters && (text.size() == 2 || text.size() == 3)) return std::string(text);
  return std::nullopt;
}

// Shared by -j and --jobs, so the two spellings keep the same range and message.
ValueHandler JobsOption() {
  return Checked([](std::string_view t) { return ParseInRange(t, kJobs); },
                 [](int v, CommandLine& l) { l.jobs = v; },
                 "a number of files at once from 1 to 64");
}

// Built at the first call and shared afterwards. The handlers hold no command line of their own
// but get it as an argument. Names are looked up here before ApplyFlag sees them, so a flag must
// not share a name with an entry.
const std::map<std::string, ValueHandler, std::less<>>& ValueOptions() {
  static const std::map<std::string, ValueHandler, std::less<>> options = {
      {"--size", Checked(
                     ParseSize,
                     [](std::pair<int, int> size, CommandLine& l) {
                       l.overrides.width = size.first;
                       l.overrides.height = size.second;
                     },
                     "WIDTHxHEIGHT, each from 1 to 65535, for example 160x120")},
      {"--fit",
       Checked(
           [](std::string_view t) {
             return ParseWord(t, {{"whole", 1}, {"screen", 0}});
           },
           [](int v, CommandLine& l) { l.overrides.fitWhole = v != 0; }, "whole or screen")},
      {"--fps", Checked([](std::string_view t) { return ParseInRange(t, kFrameRates); },
                        [](int v, CommandLine& l) { l.overrides.frameRate = v; },
                        "pictures per second from 1 to 255")},
      {"--rate", Checked([](std::string_view t) { return ParseInRange(t, kGraphicRates); },
                         [](int v, CommandLine& l) { l.overrides.graphicRate = v; },
                         "KB per second from 1 to 16383")},
      {"--sample-rate",
       Checked(
           [](std::string_view t) {
             return ParseWord(
                 t, {{"8000", 8000}, {"11025", 11025}, {"22050", 22050}, {"44100", 44100}});
           },
           [](int v, CommandLine& l) { l.overrides.sampleRate = v; },
           "8000, 11025, 22050 or 44100")},
      {"--rotate",
       Checked(
           [](std::string_view t) {
             return ParseWord(t, {{"0", 0}, {"left", 1}, {"180", 2}, {"right", 3}});
           },
           [](int v, CommandLine& l) { l.overrides.rotation = v; }, "0, left, 180 or right")},
      {"--mirror", Checked(
                       [](std::string_view t) {
                         return ParseWord(t, {{"none", 0}, {"lr", 1}, {"tb", 2}});
                       },
                       [](int v, CommandLine& l) { l.overrides.mirror = v; }, "none, lr or tb")},
      {"--crop", Checked(
                     options::ParseCrop,
                     [](const options::PictureCrop& v, CommandLine& l) { l.overrides.crop = v; },
                     "auto, none or LEFT:TOP:RIGHT:BOTTOM in pixels from 0 to 65535")},
      {"--accuracy",
       Checked(
           [](std::string_view t) {
             return ParseInRange(t, {0, 100});
           },
           [](int v, CommandLine& l) { l.overrides.accuracy = v; }, "a percentage from 0 to 100")},
      {"--start", Checked(
                      options::ParseTenths,
                      [](std::int64_t v, CommandLine& l) { l.overrides.startTenths = v; },
                      "H:MM:SS or seconds, with at most one decimal")},
      {"--end",
       Checked(
           options::ParseTenths, [](std::int64_t v, CommandLine& l) { l.overrides.endTenths = v; },
           "H:MM:SS or seconds, with at most one decimal")},
      {"--audio-track",
       Checked(
           ParseSoundTrack,
           [](const std::string& v, CommandLine& l) { l.overrides.audioTrack = v; },
           "a sound track's number from 1 to 255 or its language, for example 2 or deu")},
      {"--profile",
       TextOption([](const std::string& v, CommandLine& l) { l.overrides.profile = v; },
                  "a profile name from config.ini")},
      {"--config", TextOption([](const std::string& v, CommandLine& l) { l.configPath = v; },
                              "a config.ini file")},
      {"-o", TextOption([](const std::string& v, CommandLine& l) { l.outputFolder = v; },
                        "an output folder")},
      {"-j", JobsOption()},
      {"--jobs", JobsOption()},
      {"--job-destination",
       TextOption([](const std::string& v, CommandLine& l) { l.jobDestination = v; },
                  "a QRF file")},
      {"--export", TextOption([](const std::string& v, CommandLine& l) { l.exportFolder = v; },
                              "a folder for the pictures and the sound")},
      // Matroska is all it writes; another ending would mislead players.
      {"--export-video", Checked(
                             [](const std::string& t) {
                               // The length test refuses a bare ".mkv", which has no name before
                               // the ending. The ending is compared with its case, so "a.MKV" is
                               // refused too.
                               return t.size() > 4 && t.ends_with(".mkv") ? std::optional(t)
                                                                          : std::nullopt;
                             },
                             [](const std::string& v, CommandLine& l) { l.exportVideo = v; },
                             "a video file name ending in .mkv")},
  };
  return options;
}

// Expects a whole argument without a value. Flags that write the same field override one another,
// so the later of --mono and --stereo wins.
std::optional<std::string> ApplyFlag(std::string_view flag, CommandLine& line) {
  if (flag == "--mono") {
    line.overrides.channels = 1;
  } else if (flag == "--stereo") {
    line.overrides.channels = 2;
  } else if (flag == "--optimizer") {
    line.overrides.optimizer = true;
  } else if (flag == "--silent-sound") {
    line.overrides.silentSound = true;
  } else if (flag == "--exact-decode") {
    line.overrides.exactDecode = true;
  } else if (flag == "--level-loudness") {
    line.overrides.levelLoudness = true;
  } else if (flag == "-q" || flag == "--quiet") {
    line.quiet = true;
  } else if (flag == "-h" || flag == "--help") {
    // Parsing goes on after this, so a bad option further along is still reported as an error.
    line.action = Action::Help;
  } else if (flag == "--version") {
    line.action = Action::Version;
  } else {
    return "unknown option " + std::string(flag) + " (see qrfconv --help)";
  }
  return std::nullopt;
}

}  // namespace

// `args` must not include the program's name, which would be counted as an input file.
std::optional<std::string> ParseCommandLine(const std::vector<std::string>& args,
                                            CommandLine* result) {
  // Filled apart from `*result`, which is assigned at the very end; on an error the caller's
  // object stays as it was.
  CommandLine line;
  bool inspect = false;
  bool operandsOnly = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as files, as does whatever follows "--".
    if (operandsOnly || arg.empty() || arg[0] != '-' || arg == "-") {
      line.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      operandsOnly = true;
      continue;
    }
    if (arg == "--inspect") {
      // Kept apart from `action` until the walk is over, so that --help or --version wins in
      // either order. It is not added to jobOptions.
      inspect = true;
      continue;
    }
    // --name=value or --name value
    const auto equals = arg.find('=');
    // Without an equals sign this is the whole argument. The split is at the first one, so
    // "--config=a=b.ini" yields the value "a=b.ini". A joined "-j4" is not taken apart and ends up
    // in ApplyFlag as unknown.
    const std::string name = arg.substr(0, equals);
    const auto option = ValueOptions().find(name);
    if (option == ValueOptions().end()) {
      if (equals != std::string::npos) return name + " takes no value";
      if (auto error = ApplyFlag(arg, line)) return error;
      line.jobOptions.push_back(arg);
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, even with a leading dash, and the
      // increment keeps the loop from reading it again as an option or file.
      value = args[++i];
    } else {
      return name + " needs a value";
    }
    // Options are kept in the form they were typed: "--fps=10" adds one entry, "--fps 10" adds
    // two.
    if (!ForThisRunOnly(name)) {
      line.jobOptions.push_back(arg);
      if (equals == std::string::npos) line.jobOptions.push_back(value);
    }
    if (auto expected = option->second(value, line)) {
      return name + ": '" + value + "' is not valid; expected " + *expected;
    }
  }

  if (line.action == Action::Convert && inspect) line.action = Action::Inspect;
  if (!line.exportFolder.empty() || !line.exportVideo.empty()) {
    const std::string option = line.exportVideo.empty() ? "--export" : "--export-video";
    if (!line.exportFolder.empty() && !line.exportVideo.empty()) {
      return "--export and --export-video do not go together";
    }
    // Must come before the action is changed below, which would otherwise drop the request to
    // inspect.
    if (inspect) return "--inspect and " + option + " do not go together";
    if (line.action == Action::Convert && line.files.size() != 1) {
      return option + " takes one QRF file";
    }
    if (line.action == Action::Convert) {
      line.action = line.exportVideo.empty() ? Action::Export : Action::ExportVideo;
    }
  }
  if (line.action == Action::Convert || line.action == Action::Inspect) {
    if (line.files.empty()) {
      return inspect ? "--inspect needs a QRF file" : "no input file (see qrfconv --help)";
    }
  }
  if (!line.jobDestination.empty() && line.files.size() != 1) {
    return "--job-destination takes exactly one FILE";
  }
  // Compared only when both are given, and here rather than in the handlers because --end may be
  // typed before --start. Equal times are refused too, as they leave nothing to convert.
  if (line.overrides.startTenths && line.overrides.endTenths &&
      *line.overrides.endTenths <= *line.overrides.startTenths) {
    return "--end must come after --start";
  }
  *result = std::move(line);
  return std::nullopt;
}

}  // namespace qrfconv
