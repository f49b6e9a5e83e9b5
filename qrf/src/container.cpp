/*
 * Lays out the video header, the PCM WAV header and the records byte by byte, and works out how
 * many pictures share a record. Numbers are stored low byte first by shifting, so the machine's
 * own byte order plays no part. The header makers turn down values that do not fit, because the
 * Put functions would silently drop the high bits.
 */
#include "container.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/folders.h"

namespace qrf {
namespace {

// 0x1234 becomes the bytes 34 12.
void Put16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put24(std::uint8_t* at, std::uint32_t value) {
  Put16(at, value);
  at[2] = static_cast<std::uint8_t>(value >> 16);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
  Put24(at, value);
  at[3] = static_cast<std::uint8_t>(value >> 24);
}

FieldLimits g_limits;

}  // namespace

const FieldLimits& Limits() { return g_limits; }

void SetFieldLimitsForTesting(const FieldLimits& limits) { g_limits = limits; }

// With the optimizer, one record holds a whole second. Without it, the height and the frame rate
// must be above 0, as both lead to divisors.
RecordGrouping ComputeRecordGrouping(int frameRate, int graphicRate, bool optimizer,
                                     int height) {
  RecordGrouping g;
  if (optimizer) {
    g.recordsPerSecond = 1;
    g.picturesPerRecord = frameRate;
    g.recordSize = graphicRate;
  } else {
    // A record picture stays within 640 rows; q pictures of height H fit.
    const int q = std::max(1, 640 / height);
    // Rounded up so that a record never holds more than q pictures. At 30 frames a second and
    // height 240, q is 2, which gives 15 records of 2 pictures.
    g.recordsPerSecond = (frameRate + q - 1) / q;
    g.picturesPerRecord = frameRate / g.recordsPerSecond;
    g.recordSize = graphicRate / g.recordsPerSecond;
  }
  // Can be lower than the rate asked for: 25 frames at height 240 give 13 records of 1 picture, so
  // 13.
  g.headerFrameRate = g.recordsPerSecond * g.picturesPerRecord;
  return g;
}

std::optional<VideoHeader> MakeVideoHeader(const VideoHeaderFields& f) {
  if (f.width < 0 || f.width > 0xFFFF || f.height < 0 || f.height > 0xFFFF ||
      f.recordSize < 0 || f.recordSize > g_limits.recordSize || f.framesPerSecond < 0 ||
      f.framesPerSecond > 0xFF || f.pictureCount < 0 || f.pictureCount > g_limits.pictureCount ||
      f.picturesPerRecord < 0 || f.picturesPerRecord > 0xFF) {
    return std::nullopt;
  }
  // Starts as zeros, so bytes not set below are 0.
  VideoHeader h{};
  std::memcpy(h.data(), "QRF002000", 9);
  Put16(&h[9], static_cast<std::uint32_t>(f.width));
  Put16(&h[12], static_cast<std::uint32_t>(f.height));
  h[15] = 0x10;
  h[18] = 1;
  Put24(&h[21], static_cast<std::uint32_t>(f.recordSize));
  h[24] = static_cast<std::uint8_t>(f.framesPerSecond);
  Put24(&h[27], static_cast<std::uint32_t>(f.pictureCount));
  h[30] = 1;
  h[36] = static_cast<std::uint8_t>(f.picturesPerRecord);
  std::fill(h.begin() + 39, h.end(), 1);
  return h;
}

std::optional<AudioHeader> MakeAudioHeader(const AudioMediaType& format,
                                           std::int64_t dataBytes) {
  // 38 is the header's 46 bytes less the 8 up to the end of the size field, so 1000 data bytes
  // give a RIFF size of 1038.
  if (dataBytes < 0 || dataBytes + 38 > g_limits.riffSize) return std::nullopt;
  AudioHeader h{};
  std::memcpy(&h[0], "RIFF", 4);
  Put32(&h[4], static_cast<std::uint32_t>(dataBytes + 38));
  std::memcpy(&h[8], "WAVEfmt ", 8);
  // The 18 bytes run from 20 to 37 and end in an extra-size field, left at 0.
  Put32(&h[16], 18);
  Put16(&h[20], 1);
  Put16(&h[22], format.nChannels);
  Put32(&h[24], format.nSamplesPerSec);
  Put32(&h[28], format.nAvgBytesPerSec);
  Put16(&h[32], format.nBlockAlign);
  Put16(&h[34], format.wBitsPerSample);
  std::memcpy(&h[38], "data", 4);
  Put32(&h[42], static_cast<std::uint32_t>(dataBytes));
  return h;
}

// With a record size of 1000, a JPEG of 1200 bytes is cut to 997, and one of 600 is followed by
// 397 filler bytes.
bool WriteRecord(std::FILE* file, const std::uint8_t* jpeg, std::size_t jpegLength,
                 std::size_t recordSize, const std::uint8_t* fillerSource,
                 std::size_t fillerSourceLength) {
  if (recordSize < kRecordLengthSize || recordSize - kRecordLengthSize > kMax24) return false;
  const std::size_t length = std::min(jpegLength, recordSize - kRecordLengthSize);
  std::uint8_t prefix[kRecordLengthSize];
  Put24(prefix, static_cast<std::uint32_t>(length));
  if (std::fwrite(prefix, 1, sizeof prefix, file) != sizeof prefix) return false;
  if (length && std::fwrite(jpeg, 1, length, file) != length) return false;

  // Readers ignore the filler; the leading raw pixels, in pieces of at most
  // 4096 bytes, are as good as anything and cost no extra buffer.
  std::size_t left = recordSize - kRecordLengthSize - length;
  static const std::vector<std::uint8_t> zeros(4096, 0);
  while (left > 0) {
    const std::uint8_t* from = zeros.data();
    std::size_t piece = std::min<std::size_t>(left, 4096);
    if (fillerSource && fillerSourceLength) {
      // A short source is repeated: 100 bytes fill those 397 in three full pieces and one of 97.
      piece = std::min(piece, fillerSourceLength);
      from = fillerSource;
    }
    if (std::fwrite(from, 1, piece, file) != piece) return false;
    left -= piece;
  }
  return true;
}

// The names are joined on without a separator, so the folder string has to end in one.
TempPaths MakeTempPaths() {
  const std::string& folder = platform::PrivateTempFolder();
  return {folder + ".video", folder + ".audio", folder + ".TempAudio"};
}

}  // namespace qrf
