// The byte layout of a QRF file and of the ".audio" capture file, written
// down once for the library, which writes them, and for the reader
// (qrf/reader/), which reads them back. Constants and inline helpers
// only: nothing here is exported from libqrf.so.
//
// A QRF file is three parts back to back, with nothing between them and
// nothing after the last record:
//   audio part    A bytes    a whole IMA ADPCM WAV file; A is its RIFF size + 8
//   video header  51 bytes   below
//   records       K x R      K records of exactly R bytes
// Every number is little-endian and unsigned.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qrf {

// A number of `size` bytes at `offset`.
struct Field {
  std::size_t offset;
  std::size_t size;
};

constexpr std::uint32_t LoadLittleEndian(const std::uint8_t* at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | at[i];
  return value;
}

constexpr void StoreLittleEndian(std::uint8_t* at, std::uint32_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

constexpr std::uint32_t ReadField(const std::uint8_t* bytes, Field field) {
  return LoadLittleEndian(bytes + field.offset, field.size);
}

constexpr void WriteField(std::uint8_t* bytes, Field field, std::uint32_t value) {
  StoreLittleEndian(bytes + field.offset, value, field.size);
}

// The largest value a field holds.
constexpr std::uint32_t FieldMax(Field field) {
  return field.size >= 4 ? 0xFFFFFFFFu : (std::uint32_t{1} << (8 * field.size)) - 1;
}

inline constexpr std::uint32_t kMax24 = 0xFFFFFF;

// ---- Video header: 51 bytes right after the audio part.

inline constexpr std::size_t kVideoHeaderSize = 51;
using VideoHeader = std::array<std::uint8_t, kVideoHeaderSize>;

inline constexpr char kVideoMagic[] = "QRF002000";  // at 0, without its NUL
inline constexpr std::size_t kVideoMagicSize = sizeof kVideoMagic - 1;

inline constexpr Field kWidthField{9, 2};               // W, picture width in pixels
inline constexpr Field kHeightField{12, 2};             // H, picture height in pixels
inline constexpr Field kRecordSizeField{21, 3};         // R, bytes of every record
inline constexpr Field kFramesPerSecondField{24, 1};    // F, records a second x N
inline constexpr Field kPictureCountField{27, 3};       // C, pictures to play, a multiple of N
inline constexpr Field kPicturesPerRecordField{36, 1};  // N, pictures stacked in a record

inline constexpr std::array kVideoHeaderFields = {kWidthField,        kHeightField,
                                                  kRecordSizeField,   kFramesPerSecondField,
                                                  kPictureCountField, kPicturesPerRecordField};

// Every other byte is fixed, the same in every QRF002000 file: these, the
// twelve 1s that close the header, and 0 everywhere else (the bytes after W
// and H stay 0 too: W and H are 16-bit).
struct FixedByte {
  std::size_t offset;
  std::uint8_t value;
};
inline constexpr FixedByte kFixedVideoBytes[] = {{15, 0x10}, {18, 1}, {30, 1}};
inline constexpr Field kTrailingOnes{39, 12};

// The header with the magic and every fixed byte in place and every field 0:
// what the writer fills in and what a reader compares the fixed bytes with.
constexpr VideoHeader BlankVideoHeader() {
  VideoHeader h{};
  for (std::size_t i = 0; i < kVideoMagicSize; ++i) {
    h[i] = static_cast<std::uint8_t>(kVideoMagic[i]);
  }
  for (const FixedByte& fixed : kFixedVideoBytes) h[fixed.offset] = fixed.value;
  for (std::size_t i = 0; i < kTrailingOnes.size; ++i) h[kTrailingOnes.offset + i] = 1;
  return h;
}

// True for the bytes of the magic and of the fields, whose values vary.
constexpr bool IsVariableVideoByte(std::size_t offset) {
  if (offset < kVideoMagicSize) return true;
  for (const Field& field : kVideoHeaderFields) {
    if (offset >= field.offset && offset < field.offset + field.size) return true;
  }
  return false;
}

// ---- Record: R bytes, one JPEG picture of N stacked bands.

// H16, the height of a band: H rounded up to a multiple of 16, so that each
// picture starts on a JPEG block row. A picture fills its band's top H rows.
constexpr int PaddedHeight(int height) { return (height + 15) / 16 * 16; }

// L, the JPEG's length, at the start of a record; at most R - 3.
inline constexpr std::size_t kRecordLengthSize = 3;
// Then L bytes of one JPEG stream, then filler that readers ignore: the
// writer repeats the picture's leading raw pixels in pieces of this size.
inline constexpr std::size_t kFillerPieceSize = 4096;

// ---- RIFF: the audio part (libsndfile's layout) and the ".audio" file.

inline constexpr std::size_t kRiffTagOffset = 0;  // "RIFF"
inline constexpr Field kRiffSizeField{4, 4};      // bytes after this field
inline constexpr std::size_t kWaveTagOffset = 8;  // "WAVE"

// ".audio": a PCM WAV header of 46 bytes, then the captured sample bytes D.
inline constexpr std::size_t kAudioHeaderSize = 46;
inline constexpr std::size_t kFormatTagOffset = 12;  // "fmt "
inline constexpr Field kFormatLengthField{16, 4};    // 18: the format below, no extra bytes
inline constexpr std::uint32_t kFormatLength = 18;
inline constexpr Field kFormatCodeField{20, 2};  // 1, PCM
inline constexpr std::uint16_t kFormatPcm = 1;
// The decoded source's own format, copied as the audio decoder gives it.
inline constexpr Field kChannelsField{22, 2};
inline constexpr Field kSampleRateField{24, 4};  // samples a second
inline constexpr Field kByteRateField{28, 4};    // bytes a second
inline constexpr Field kBlockAlignField{32, 2};  // bytes of one sample of every channel
inline constexpr Field kBitsPerSampleField{34, 2};
inline constexpr Field kExtraFormatSizeField{36, 2};  // 0: no extra format bytes
inline constexpr std::size_t kDataTagOffset = 38;     // "data"
inline constexpr Field kDataSizeField{42, 4};         // D

}  // namespace qrf
