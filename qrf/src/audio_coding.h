// Turns the captured PCM WAV file into the IMA ADPCM WAV file of the output.
#pragma once

#include <string>

namespace qrf {

// Paths are UTF-8. False when reading, resampling or writing failed.
bool ConvertAudio(const std::string& sourcePath, const std::string& destinationPath,
                  int sampleRate, int channels);

}  // namespace qrf
