// Which of a source's sound tracks --audio-track names, found before the
// library opens the source (which deletes an older destination): a choice
// the file cannot meet converts nothing and touches nothing.
#pragma once

#include <cstdint>
#include <string>

namespace qrfconv {

struct SoundTrackChoice {
  std::uint8_t number = 0;  // TranscodeParams::audioTrack
  std::string refusal;      // the status words when no track fits; empty when one does
};

// `asked` as --audio-track takes it: a track number or a language code.
SoundTrackChoice ChooseSoundTrack(const std::string& source, const std::string& asked);

}  // namespace qrfconv
