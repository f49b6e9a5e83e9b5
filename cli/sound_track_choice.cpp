/*
 * Probes the source's sound tracks and matches the request against them, answering with either the
 * track's number and no refusal, or number 0 and status words that say why nothing is converted.
 */
#include "sound_track_choice.h"

#include <optional>
#include <vector>

#include "probe/sound_tracks.h"

namespace qrfconv {

SoundTrackChoice ChooseSoundTrack(const std::string& source, const std::string& asked) {
  const std::string refused = "Not converted: no sound track " + asked;
  const std::optional<std::vector<qrf::SoundTrack>> tracks = qrf::ProbeSoundTracks(source);
  if (!tracks) return {0, refused + " (the file cannot be read as media)"};
  if (const std::optional<int> number = qrf::FindSoundTrack(*tracks, asked)) {
    return {static_cast<std::uint8_t>(*number), {}};
  }
  if (tracks->empty()) return {0, refused + " (the file has none)"};
  // The user learns what to ask for instead.
  std::string listed;
  for (const qrf::SoundTrack& track : *tracks) {
    // The separator is left out while listed is still empty, so two labels come out as "A; B".
    listed += (listed.empty() ? "" : "; ") + qrf::TrackLabel(track);
  }
  return {0, refused + " (the file has " + listed + ")"};
}

}  // namespace qrfconv
