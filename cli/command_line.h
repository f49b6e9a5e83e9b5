// What the user asked qrfconv for, as typed: nothing here reads a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "options/picture_crop.h"

namespace qrfconv {

enum class Action { Convert, Help, Version, Inspect, Export, ExportVideo };

// Values given on the command line; anything left empty comes from
// config.ini the way the program presets its options.
struct OptionOverrides {
  std::optional<int> width;
  std::optional<int> height;
  std::optional<bool> fitWhole;
  std::optional<int> frameRate;
  std::optional<int> graphicRate;  // KB per second
  std::optional<int> sampleRate;
  std::optional<int> channels;
  std::optional<int> rotation;
  std::optional<int> mirror;
  std::optional<int> accuracy;
  std::optional<options::PictureCrop> crop;
  bool optimizer = false;
  bool silentSound = false;
  bool exactDecode = false;
  bool levelLoudness = false;
  std::optional<std::int64_t> startTenths;  // of a second
  std::optional<std::int64_t> endTenths;
  std::optional<std::string> profile;
  // --audio-track as typed: a track number, or a language each file's
  // tracks are searched for.
  std::optional<std::string> audioTrack;
};

struct CommandLine {
  Action action = Action::Convert;
  OptionOverrides overrides;
  std::string configPath;    // empty: the program's own config.ini
  std::string outputFolder;  // empty: the current folder
  std::string exportFolder;  // --export DIR
  std::string exportVideo;   // --export-video OUT.mkv
  bool quiet = false;
  int jobs = 1;  // files converted at the same time, each by a process of its own
  // Internal, given by a run with -j to each process it starts: the one
  // file goes to exactly this destination, which the parent chose, and
  // progress is reported to the parent as lines on stderr.
  std::string jobDestination;
  // The options as typed, -j and the files left out: what each of those
  // processes is given.
  std::vector<std::string> jobOptions;
  std::vector<std::string> files;
};

// Fills *result from the arguments after the program name. Returns a
// one-line message naming the offending option, or nothing when all is well.
std::optional<std::string> ParseCommandLine(const std::vector<std::string>& args,
                                            CommandLine* result);

}  // namespace qrfconv
