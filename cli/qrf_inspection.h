// qrfconv --inspect: a QRF file's structure as the reader finds it, with
// every record's JPEG decoded, and its printed form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/qrf_reader.h"

namespace qrfconv {

using FileKind = qrf::QrfFileKind;
// One record's picture, 8-bit R,G,B, rows top-down.
using RecordPicture = qrf::RgbImage;

struct QrfInspection : qrf::QrfLayout {
  FileKind kind = FileKind::Qrf;
  std::vector<std::string> problems;  // empty when the file is sound

  bool Sound() const { return kind == FileKind::Qrf && problems.empty(); }
};

QrfInspection InspectQrf(const std::string& path);

// The printed form of an inspection: fields, then one line per problem.
std::string DescribeInspection(const std::string& path, const QrfInspection& inspection);

// Nothing when the record cannot be read or its JPEG does not decode.
std::optional<RecordPicture> ReadRecordPicture(const std::string& path,
                                               const QrfInspection& inspection,
                                               std::int64_t record);

}  // namespace qrfconv
