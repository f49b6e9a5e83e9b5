/*
 * Builds the two headers and the records from the field descriptions of the layout, so positions
 * and widths are not repeated here. Ranges are checked before any header byte is written, against
 * the field widths or against limits that tests can lower. Records go straight to the file, each
 * padded to the same size so that a reader can find one by multiplying.
 */
#include "container/container.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/folders.h"

namespace qrf {
namespace {

// One copy for the whole process, without a lock, so tests should change it while no header is
// being made.
FieldLimits g_limits;

}  // namespace

const FieldLimits& Limits() { return g_limits; }

void SetFieldLimitsForTesting(const FieldLimits& limits) { g_limits = limits; }

std::optional<VideoHeader> MakeVideoHeader(const VideoHeaderFields& f) {
  // Compares in 64 bits, before the casts below could wrap a negative or overlong value into one
  // that looks valid.
  const auto fits = [](std::int64_t value, std::int64_t max) { return value >= 0 && value <= max; };
  if (!fits(f.width, FieldMax(kWidthField)) || !fits(f.height, FieldMax(kHeightField)) ||
      !fits(f.recordSize, g_limits.recordSize) ||
      !fits(f.framesPerSecond, FieldMax(kFramesPerSecondField)) ||
      !fits(f.pictureCount, g_limits.pictureCount) ||
      !fits(f.picturesPerRecord, FieldMax(kPicturesPerRecordField))) {
    return std::nullopt;
  }
  // Brings the fixed bytes, so only the six variable fields are left to write.
  VideoHeader h = BlankVideoHeader();
  WriteField(h.data(), kWidthField, static_cast<std::uint32_t>(f.width));
  WriteField(h.data(), kHeightField, static_cast<std::uint32_t>(f.height));
  WriteField(h.data(), kRecordSizeField, static_cast<std::uint32_t>(f.recordSize));
  WriteField(h.data(), kFramesPerSecondField, static_cast<std::uint32_t>(f.framesPerSecond));
  WriteField(h.data(), kPictureCountField, static_cast<std::uint32_t>(f.pictureCount));
  WriteField(h.data(), kPicturesPerRecordField, static_cast<std::uint32_t>(f.picturesPerRecord));
  return h;
}

std::optional<AudioHeader> MakeAudioHeader(const PcmFormat& format, std::int64_t dataBytes) {
  // The RIFF size counts everything after its own field.
  const std::int64_t riffSize =
      dataBytes + std::int64_t{kAudioHeaderSize - kRiffSizeField.offset - kRiffSizeField.size};
  // The sum is made in 64 bits, so a size beyond the 32-bit field is seen here and not wrapped by
  // the cast.
  if (dataBytes < 0 || riffSize > g_limits.riffSize) return std::nullopt;
  AudioHeader h{};
  std::memcpy(&h[kRiffTagOffset], "RIFF", 4);
  WriteField(h.data(), kRiffSizeField, static_cast<std::uint32_t>(riffSize));
  std::memcpy(&h[kWaveTagOffset], "WAVE", 4);
  std::memcpy(&h[kFormatTagOffset], "fmt ", 4);
  // Counts the format fields that follow it, up to and including the extra size, which is 0 for
  // PCM.
  WriteField(h.data(), kFormatLengthField, kFormatLength);
  WriteField(h.data(), kFormatCodeField, kFormatPcm);
  WriteField(h.data(), kChannelsField, format.channels);
  WriteField(h.data(), kSampleRateField, format.sampleRate);
  WriteField(h.data(), kByteRateField, format.bytesPerSecond);
  WriteField(h.data(), kBlockAlignField, format.blockAlign);
  WriteField(h.data(), kBitsPerSampleField, format.bitsPerSample);
  WriteField(h.data(), kExtraFormatSizeField, 0);
  std::memcpy(&h[kDataTagOffset], "data", 4);
  WriteField(h.data(), kDataSizeField, static_cast<std::uint32_t>(dataBytes));
  return h;
}

// The result is false when the record size cannot hold the length prefix, when its remainder
// exceeds 24 bits, or when a write falls short. After a failed write, part of the record may
// already be in the file.
bool WriteRecord(std::FILE* file, const std::uint8_t* jpeg, std::size_t jpegLength,
                 std::size_t recordSize, const std::uint8_t* fillerSource,
                 std::size_t fillerSourceLength) {
  if (recordSize < kRecordLengthSize || recordSize - kRecordLengthSize > kMax24) return false;
  // The prefix stores this cut length, not the JPEG's own, so it never points past the record.
  const std::size_t length = std::min(jpegLength, recordSize - kRecordLengthSize);
  std::uint8_t prefix[kRecordLengthSize];
  StoreLittleEndian(prefix, static_cast<std::uint32_t>(length), kRecordLengthSize);
  if (std::fwrite(prefix, 1, sizeof prefix, file) != sizeof prefix) return false;
  if (length && std::fwrite(jpeg, 1, length, file) != length) return false;

  // Readers ignore the filler; the leading raw pixels are as good as
  // anything and cost no extra buffer.
  std::size_t left = recordSize - kRecordLengthSize - length;
  // Used only when there is no filler source; made once and shared by later calls.
  static const std::vector<std::uint8_t> zeros(kFillerPieceSize, 0);
  while (left > 0) {
    const std::uint8_t* from = zeros.data();
    std::size_t piece = std::min(left, kFillerPieceSize);
    if (fillerSource && fillerSourceLength) {
      // Never reads past the source: one shorter than the gap is written again from its start
      // until the gap is full.
      piece = std::min(piece, fillerSourceLength);
      from = fillerSource;
    }
    if (std::fwrite(from, 1, piece, file) != piece) return false;
    left -= piece;
  }
  return true;
}

// Only puts the paths together and creates no file.
TempPaths MakeTempPaths() {
  const std::string& folder = platform::PrivateTempFolder();
  return {folder + ".video", folder + ".audio", folder + ".TempAudio"};
}

}  // namespace qrf
