// Levels the sound for a player's tiny speaker: one gain for the whole sound
// towards a loudness target, so that quiet dialogue is heard, yet limited so
// that no peak is clipped.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "sound/audio_coding.h"

namespace qrf {

// Integrated loudness (EBU R128) the levelled sound aims at, in LUFS.
inline constexpr double kTargetLoudness = -16.0;
// Highest true peak the gain may make, in dBTP.
inline constexpr double kPeakLimit = -1.0;

struct Loudness {
  double integrated = 0;  // LUFS; minus infinity for silence or under 400 ms
  double truePeak = 0;    // the highest over the channels, full scale 1
};

// Every frame of `source` measured; nothing when it cannot be read.
std::optional<Loudness> MeasureLoudness(SoundSource& source);

// The gain (a factor) that brings a sound of this loudness towards the target
// without its true peak passing the limit; 1 for silence or a sound too short
// to measure.
float LevellingGain(const Loudness& measured);

// ConvertAudio of a finished sound file, levelled. The gain is measured on
// the sound as the output will play it (resampled, its channels mixed: a
// resampler that drops the highest frequencies lowers the loudness) and
// applied before the resampler. Each pass asks `running` between blocks
// and gives up (false) once it says no: a long film takes several passes.
bool ConvertAudioLevelled(const std::string& sourcePath, const std::string& destinationPath,
                          int sampleRate, int channels, const std::function<bool()>& running);

}  // namespace qrf
