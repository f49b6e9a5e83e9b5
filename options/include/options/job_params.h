// The parameter block of one job, built the same way for the program and for
// qrfconv: the hosts gather the user's choices, this turns them into the block.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "options/picture_crop.h"
#include "options/transcoding_options.h"
#include "qrf/qrf.h"

namespace options {

// What a host gathers for one job.
struct JobChoices {
  PictureSize size;      // the largest output picture
  bool fitWhole = true;  // false: fill the whole screen, cutting the picture
  // As the profile presets them or the user changed them; graphic rate in
  // KB per second.
  ResolvedProfile rates;
  int rotation = 0;              // 0 none, 1 left 90, 2 180, 3 right 90
  std::int64_t startTenths = 0;  // of a second
  std::int64_t endTenths = 0;
  // Nothing: config.ini's "Auto Crop" decides between found borders and none.
  std::optional<PictureCrop> crop;
  int audioTrack = 0;  // 0 the file's default sound track, N its Nth
};

// The block for the choices, with accuracy, mirror, progress step,
// optimizer, silent sound and (unless the choices crop) auto crop from
// config.ini and frameHook set to
// SetScaleFilter. The host adds its window and device context, and may move
// the end.
TranscodeParams BuildTranscodeParams(const JobChoices& choices, const TranscodingOptions& config);

// The pictures a second the files of this block play: its frame rate, or
// the nearest below it that records of its picture height allow.
int FilePlayRate(const TranscodeParams& params);

// Says the rate the files will play when it is not the chosen one; empty
// when it is.
std::string PlayRateNote(const TranscodeParams& params);

// Where a job ends: at the end the user set, in tenths of a second; with
// none, at the source's very end (duration), which its last tenth would cut
// short.
std::int64_t JobEndTime(std::optional<std::int64_t> endTenths, std::int64_t duration);

// Whether a source NewTranscoder opened with this result can be shown and
// converted: one without sound can when silent sound is on.
bool SourceUsable(std::int32_t opened, bool silentSound);

// Where a source's QRF file goes: outputFolder (empty: the current folder),
// then the source's name without its last extension, then ".QRF".
std::string DestinationFor(const std::string& source, const std::string& outputFolder);

// The destinations one batch (a queue run, a qrfconv run) has written, so
// that two sources of the same name do not overwrite each other. A file from
// before the batch is replaced as always.
class BatchDestinations {
 public:
  // destination, a name DestinationFor made, unless this batch wrote it;
  // then the first of "NAME (2).QRF", "NAME (3).QRF", ... it did not write.
  std::string Unwritten(const std::string& destination) const;
  void Written(const std::string& destination) { written_.insert(destination); }

 private:
  std::set<std::string> written_;
};

}  // namespace options
