// Reads a QRF file back and checks its structure: the WAV audio part, the
// 51-byte video header and every record with its JPEG picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrfconv {

// What a file is before its structure counts: only a QRF file has problems.
enum class FileKind { Qrf, Missing, Unreadable, NotQrf };

struct QrfInspection {
  FileKind kind = FileKind::Qrf;
  std::int64_t fileBytes = 0;
  // Audio part.
  std::int64_t audioBytes = 0;  // A: the WAV file, header included
  int audioFormat = 0;          // libsndfile's format word
  int sampleRate = 0;
  int channels = 0;
  std::int64_t audioFrames = 0;
  // Video header.
  int width = 0;                      // W
  int height = 0;                     // H
  int recordSize = 0;                 // R
  int framesPerSecond = 0;            // F
  int pictureCount = 0;               // C
  int picturesPerRecord = 0;          // N
  std::int64_t recordCount = 0;       // K
  std::vector<std::string> problems;  // empty when the file is sound

  bool Sound() const { return kind == FileKind::Qrf && problems.empty(); }
  double AudioSeconds() const;
  double PictureSeconds() const;  // C / F
};

QrfInspection InspectQrf(const std::string& path);

// The printed form of an inspection: fields, then one line per problem.
std::string DescribeInspection(const std::string& path, const QrfInspection& inspection);

// One record's picture, 8-bit R,G,B, rows top-down.
struct RecordPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  const std::uint8_t* Pixel(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

// Nothing when the record cannot be read or its JPEG does not decode.
std::optional<RecordPicture> ReadRecordPicture(const std::string& path,
                                               const QrfInspection& inspection,
                                               std::int64_t record);

}  // namespace qrfconv
