/*
 * Turns the choices gathered for a job and config.ini's options into a parameter block, and
 * settles what surrounds it: play rate, end time, usable sources and file names. The rate
 * functions read a block already filled in. For names, DestinationFor's result goes through
 * Unwritten, which avoids the names recorded with Written.
 */
#include "options/job_params.h"

#include <string_view>

#include "options/scale_filter.h"
#include "options/trim_time.h"
#include "qrf/record_grouping.h"

namespace options {
namespace {

constexpr std::string_view kExtension = ".QRF";

}  // namespace

TranscodeParams BuildTranscodeParams(const JobChoices& choices, const TranscodingOptions& config) {
  TranscodeParams block{};
  block.startTime = choices.startTenths * kUnitsPerTenth;
  block.endTime = choices.endTenths * kUnitsPerTenth;
  block.targetWidth = choices.size.width;
  block.targetHeight = choices.size.height;
  block.fitWhole = choices.fitWhole ? 1 : 0;
  block.audioTrack = static_cast<std::uint8_t>(choices.audioTrack);
  block.sampleRate = choices.rates.sampleRate;
  block.channels = choices.rates.channels;
  block.frameRate = choices.rates.frameRate;
  block.graphicRate = choices.rates.graphicRate;
  block.compressionAccuracy = config.compressionAccuracy;
  block.rotation = choices.rotation;
  block.mirror = config.graphicMirror;
  block.previewInterval = config.previewInterval;
  block.graphicOptimizer = config.graphicOptimizer ? 1 : 0;
  block.silentSound = config.silentSound ? 1 : 0;
  block.exactDecode = config.exactDecode ? 1 : 0;
  block.levelLoudness = config.levelLoudness ? 1 : 0;
  block.frameHook = SetScaleFilter;
  // The job's own crop wins, even one that cuts nothing; config.autoCrop counts only when that
  // choice is absent.
  ApplyCrop(choices.crop.value_or(config.autoCrop ? kAutomaticCrop : PictureCrop{}), block);
  return block;
}

int FilePlayRate(const TranscodeParams& params) {
  return qrf::ComputeRecordGrouping(params.frameRate, 0, params.graphicOptimizer != 0,
                                    params.targetHeight)
      .headerFrameRate;
}

std::string PlayRateNote(const TranscodeParams& params) {
  const int rate = FilePlayRate(params);
  if (rate == params.frameRate) return {};
  return "The files play " + std::to_string(rate) + " pictures a second, the nearest to " +
         std::to_string(params.frameRate) + " that records of " +
         std::to_string(params.targetHeight) + "-row pictures allow.";
}

std::int64_t JobEndTime(std::optional<std::int64_t> endTenths, std::int64_t duration) {
  // Presence decides, not value: an end of 0 tenths stays 0 and does not become the duration.
  return endTenths ? *endTenths * kUnitsPerTenth : duration;
}

bool SourceUsable(std::int32_t opened, bool silentSound) {
  return opened == QRF_S_OK ||
         (silentSound && (opened == QRF_E_NO_SOUND || opened == QRF_E_NO_AUDIO));
}

std::string DestinationFor(const std::string& source, const std::string& outputFolder) {
  // Without a '/', rfind gives npos and adding 1 wraps to 0, which keeps the whole text. With the
  // folder "out", "clips/a.b.mp4" ends as "out/a.b.QRF".
  std::string name = source.substr(source.rfind('/') + 1);
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  std::string destination = outputFolder;
  if (!destination.empty() && destination.back() != '/') destination += '/';
  destination += name;
  destination += kExtension;
  return destination;
}

std::string BatchDestinations::Unwritten(const std::string& destination) const {
  if (!written_.contains(destination)) return destination;
  // Cuts the extension by its length alone, so destination must end in it, as DestinationFor's
  // names do.
  const std::string stem = destination.substr(0, destination.size() - kExtension.size());
  // Ends because the set is finite. With "a.QRF" and "a (2).QRF" written, "a.QRF" gives "a
  // (3).QRF"; the name is not reserved until Written is called with it.
  for (int number = 2;; ++number) {
    std::string numbered = stem + " (" + std::to_string(number) + ")";
    numbered += kExtension;
    if (!written_.contains(numbered)) return numbered;
  }
}

}  // namespace options
