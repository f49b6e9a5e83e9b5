/*
 * Gathers what the reader finds in a QRF file and prints it. InspectQrf copies the reader's layout
 * and problems and then decodes every record, DescribeInspection turns the result into text, and
 * ReadRecordPicture fetches one record's picture for an inspection made earlier.
 */
#include "qrf_inspection.h"

#include <sstream>

namespace qrfconv {

QrfInspection InspectQrf(const std::string& path) {
  const qrf::QrfReader reader(path);
  QrfInspection r;
  // Fills only the inherited layout part; kind and problems are the struct's own and follow
  // separately.
  static_cast<qrf::QrfLayout&>(r) = reader.layout();
  r.kind = reader.kind();
  r.problems = reader.problems();
  RecordPicture picture;
  for (std::int64_t k = 0; k < r.recordCount; ++k) {
    // ReadStrip hands back a problem text, or nothing on success. The loop goes on after a bad
    // record, so each one gets its own entry, numbered from 0.
    if (const auto problem = reader.ReadStrip(k, &picture)) {
      r.problems.push_back("record " + std::to_string(k) + " " + *problem);
    }
  }
  return r;
}

std::optional<RecordPicture> ReadRecordPicture(const std::string& path,
                                               const QrfInspection& inspection,
                                               std::int64_t record) {
  if (record < 0 || record >= inspection.recordCount) return std::nullopt;
  RecordPicture picture;
  if (qrf::QrfReader(path).ReadStrip(record, &picture)) return std::nullopt;
  return picture;
}

std::string DescribeInspection(const std::string& path, const QrfInspection& r) {
  std::ostringstream out;
  out << path << "\n";
  // For another kind of file the text ends here, without fields or verdict.
  if (r.kind != FileKind::Qrf) return out.str() + "  " + qrf::KindText(r.kind) + "\n";
  if (r.audioBytes > 0) {
    out << "  audio: " << r.audioBytes << " bytes, "
        << (r.IsImaAdpcm() ? "IMA ADPCM WAV" : "other WAV") << ", " << r.sampleRate << " Hz, "
        << r.channels << (r.channels == 1 ? " channel, " : " channels, ") << r.audioFrames
        << " frames (" << r.AudioSeconds() << " s)\n";
  }
  if (r.picturesPerRecord > 0) {
    out << "  video: W " << r.width << ", H " << r.height << ", R " << r.recordSize << ", F "
        << r.framesPerSecond << ", C " << r.pictureCount << ", N " << r.picturesPerRecord << "\n"
        << "  records: " << r.recordCount << ", pictures " << r.PictureSeconds() << " s\n";
  }
  for (const std::string& problem : r.problems) out << "  problem: " << problem << "\n";
  out << "  " << (r.Sound() ? "OK" : "DAMAGED") << "\n";
  return out.str();
}

}  // namespace qrfconv
