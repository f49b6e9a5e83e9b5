// qrfconv --export: a QRF file's pictures as numbered PNG files and its
// sound as a 16-bit PCM WAV file, all or nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace qrfconv {

struct ExportOutcome {
  bool stopped = false;              // `interrupt` was set; nothing was left
  std::optional<std::string> error;  // nothing was left either
  std::int64_t pictures = 0;         // written, when neither
};

inline constexpr const char* kExportSoundName = "sound.wav";

// "000001.png" for the first of `count` pictures: numbered from 1, zero-
// padded to six digits, or to as many as the largest number has, so that
// the names sort in the order the pictures play.
std::string ExportPictureName(std::int64_t number, std::int64_t count);

// Writes the C pictures a player plays as `folder`/NNNNNN.png and the sound
// as `folder`/sound.wav. `folder` is made when missing; one that already
// holds sound.wav or numbered PNG files is refused, so that no earlier
// export is overwritten or mixed with this one. Everything is written under
// temporary names in the folder first and renamed at the end.
ExportOutcome ExportQrf(const std::string& qrfPath, const std::string& folder,
                        const std::atomic<bool>& interrupt);

}  // namespace qrfconv
