// A source file's sound tracks as a user chooses among them: numbered as
// TranscodeParams::audioTrack counts them, with the language and channels a
// player would show.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrf {

struct SoundTrack {
  int number = 0;          // 1: the file's first sound stream, in stream order
  std::string language;    // the stream's language tag, lower case; empty when untagged
  std::string layout;      // "mono", "stereo", "5.1", ...
  bool isDefault = false;  // the track a conversion takes when none is chosen
};

// Nothing when the file is no media FFmpeg can read; an empty list for one
// without sound.
std::optional<std::vector<SoundTrack>> ProbeSoundTracks(const std::string& path);

// "1: eng, stereo (default)"; "2: 5.1" for an untagged track.
std::string TrackLabel(const SoundTrack& track);

// The number of the track `choice` names: a number counted from 1, or an
// ISO 639 language code (two letters, or three in either of its forms, any
// case) that names the first track tagged with that language. Nothing when
// no track of `tracks` fits.
std::optional<int> FindSoundTrack(const std::vector<SoundTrack>& tracks, std::string_view choice);

}  // namespace qrf
