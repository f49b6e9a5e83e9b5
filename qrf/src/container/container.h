// Writing a QRF file and its intermediate files (their layout is in
// container_layout.h).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "container/container_layout.h"
#include "core/media_types.h"
#include "qrf/record_grouping.h"

namespace qrf {

// The largest values the fixed-width fields hold: the header's C and R
// (24 bits) and the ".audio" RIFF size (32 bits). Tests lower them, so that a
// source too long for them is quick to make.
struct FieldLimits {
  std::int64_t pictureCount = FieldMax(kPictureCountField);
  std::int64_t recordSize = FieldMax(kRecordSizeField);
  std::int64_t riffSize = FieldMax(kRiffSizeField);
};
const FieldLimits& Limits();
void SetFieldLimitsForTesting(const FieldLimits& limits);

struct VideoHeaderFields {
  int width = 0;                  // W
  int height = 0;                 // H
  int recordSize = 0;             // R
  int framesPerSecond = 0;        // F
  std::int64_t pictureCount = 0;  // C
  int picturesPerRecord = 0;      // N
};

using AudioHeader = std::array<std::uint8_t, kAudioHeaderSize>;

// Nothing when a value does not fit its field (a player would misread a
// wrapped one).
std::optional<VideoHeader> MakeVideoHeader(const VideoHeaderFields& fields);

// The PCM WAV header of ".audio" for dataBytes sample bytes; nothing when
// the RIFF size would not fit 32 bits.
std::optional<AudioHeader> MakeAudioHeader(const PcmFormat& format, std::int64_t dataBytes);

// Appends one record of exactly recordSize bytes: the 3-byte length, the
// JPEG (cut at recordSize - 3), then filler taken from fillerSource.
bool WriteRecord(std::FILE* file, const std::uint8_t* jpeg, std::size_t jpegLength,
                 std::size_t recordSize, const std::uint8_t* fillerSource,
                 std::size_t fillerSourceLength);

struct TempPaths {
  std::string video;
  std::string audio;
  std::string tempAudio;
};

// The three intermediate files inside the private temporary folder.
TempPaths MakeTempPaths();

}  // namespace qrf
