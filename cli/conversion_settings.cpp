/*
 * Merges the typed options with config.ini into the one set of values a run converts with.
 * ResolveSettings settles the picture size first, because the size picks the list entry a
 * profile's rates are resolved for, then finds the profile, then lays typed values over both. The
 * range checks run on the built parameters, so they cover a value wherever it came from. The
 * caller's settings are written only after every check has passed.
 */
#include "conversion_settings.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "options/config_location.h"
#include "options/job_params.h"
#include "options/transcoding_options.h"

namespace qrfconv {
namespace {

// The tallest picture a record strip may stack without the optimizer.
constexpr int kMaxHeightWithoutOptimizer = 640;

// A size the list does not offer takes the profile's graphic rate of the
// listed size closest in area.
int SizeItemFor(const std::vector<std::string>& resolutions, int width, int height) {
  // Stays -1 when the list is empty. The strict comparison below keeps the earlier of two equally
  // close sizes. Only area counts, not shape: for 640x480 (307200) against 320x240 (76800) and
  // 800x600 (480000) the distances are 230400 and 172800, so 800x600 is chosen.
  int best = -1;
  long long bestDistance = std::numeric_limits<long long>::max();
  for (std::size_t i = 0; i < resolutions.size(); ++i) {
    const options::PictureSize item = options::ParseSize(resolutions[i]);
    // Widened before multiplying, so that large typed sizes cannot overflow int.
    const long long distance = std::llabs(static_cast<long long>(item.width) * item.height -
                                          static_cast<long long>(width) * height);
    if (distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

// Both tests are needed: a folder can pass the access check, and a regular file may still be
// unreadable. With the error code a missing path gives false instead of an exception.
bool IsReadableFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && access(path.c_str(), R_OK) == 0;
}

}  // namespace

std::string ProfileList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list.empty() ? "none" : list;
}

std::string ChooseConfigPath(const CommandLine& line) {
  return line.configPath.empty() ? options::ConfigPath() : line.configPath;
}

std::optional<std::string> ResolveSettings(const CommandLine& line, const std::string& configPath,
                                           ConversionSettings* settings) {
  if (!line.configPath.empty() && !IsReadableFile(line.configPath)) {
    return "--config: cannot read " + line.configPath;
  }
  const OptionOverrides& ov = line.overrides;
  const options::TranscodingOptions config = options::ReadTranscodingOptions(configPath);

  // The program starts with the default size and the default profile.
  int sizeItem = config.defaultResolution;
  options::PictureSize size = options::ParseSize(options::ItemAt(config.resolutions, sizeItem));
  // A width or height alone changes nothing; the default size then stays.
  if (ov.width && ov.height) {
    size = {*ov.width, *ov.height};
    sizeItem = SizeItemFor(config.resolutions, size.width, size.height);
  }
  int profile = config.defaultProfile;
  if (ov.profile) {
    profile = options::FindProfile(config, *ov.profile);
    if (profile < 0) {
      return "--profile: no profile '" + *ov.profile + "' in " + configPath +
             " (profiles: " + ProfileList(config.profiles) + ")";
    }
  }
  // Without a profile the program's rate controls keep their initial
  // states: 22 kHz, mono, and no graphic or frame rate selected.
  options::ResolvedProfile rates{options::SampleRateOfItem(options::kDefaultSampleRateItem), 1, 0,
                                 0};
  // A default profile index outside the list is no error here. The initial rates then stand, and
  // their zero frame and graphic rates need typed values to replace them.
  if (profile >= 0 && profile < static_cast<int>(config.profiles.size())) {
    rates = options::ResolveProfile(config, configPath, profile, sizeItem);
  }

  options::JobChoices choices;
  choices.size = size;
  choices.fitWhole = ov.fitWhole.value_or(true);
  choices.rates.sampleRate = ov.sampleRate.value_or(rates.sampleRate);
  choices.rates.channels = ov.channels.value_or(rates.channels);
  choices.rates.frameRate = ov.frameRate.value_or(rates.frameRate);
  choices.rates.graphicRate = ov.graphicRate.value_or(rates.graphicRate);
  choices.rotation = ov.rotation.value_or(0);
  choices.crop = ov.crop;
  // The job's own settings of config.ini, where an option overrides them.
  options::TranscodingOptions job = config;
  job.compressionAccuracy = ov.accuracy.value_or(config.compressionAccuracy);
  job.graphicMirror = ov.mirror.value_or(config.graphicMirror);
  // These four switches can only be turned on from the command line; one that config.ini turns on
  // stays on.
  job.graphicOptimizer = ov.optimizer || config.graphicOptimizer;
  job.silentSound = ov.silentSound || config.silentSound;
  job.exactDecode = ov.exactDecode || config.exactDecode;
  job.levelLoudness = ov.levelLoudness || config.levelLoudness;

  ConversionSettings s;
  s.params = options::BuildTranscodeParams(choices, job);
  const TranscodeParams& p = s.params;
  s.startTenths = ov.startTenths;
  s.endTenths = ov.endTenths;
  // A negative wait from config.ini counts as none.
  s.readyTimeMs = std::max(0, options::ReadConversionReadyTime(configPath));

  // Values that came from config.ini are checked as strictly as typed ones.
  const std::string fromConfig = " (from " + configPath + "); give ";
  if (p.targetWidth < 1 || p.targetHeight < 1 || p.targetWidth > 65535 || p.targetHeight > 65535) {
    return "no usable picture size" + fromConfig + "--size";
  }
  // A height of exactly 640 passes. The optimizer may have been turned on by either source, since
  // the merged value is tested.
  if (p.targetHeight > kMaxHeightWithoutOptimizer && !p.graphicOptimizer) {
    return "--size: a height above 640 needs --optimizer";
  }
  if (p.frameRate < 1 || p.frameRate > 255) return "no usable frame rate" + fromConfig + "--fps";
  if (p.graphicRate < 1 || p.graphicRate > 16383) {
    return "no usable graphic rate" + fromConfig + "--rate";
  }
  *settings = s;
  return std::nullopt;
}

}  // namespace qrfconv
