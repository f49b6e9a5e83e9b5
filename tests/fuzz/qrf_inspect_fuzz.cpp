// Arbitrary bytes as a QRF file under `qrfconv --inspect` and the reader's
// picture and sound access: every field comes from the file, so no value may
// send a read past what is there or ask for memory the file cannot fill.
#include <cstdint>
#include <string>
#include <vector>

#include "input_file.h"
#include "qrf_inspection.h"
#include "reader/qrf_reader.h"

namespace {

constexpr std::int64_t kSoundPieceFrames = 1024;

void ReadSound(const qrf::QrfReader& reader) {
  std::string error;
  const std::unique_ptr<qrf::QrfSound> sound = reader.OpenSound(&error);
  if (!sound) return;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(kSoundPieceFrames) *
                                    static_cast<std::size_t>(sound->channels()));
  while (sound->Read(samples.data(), kSoundPieceFrames) == kSoundPieceFrames) {
  }
  if (sound->Seek(sound->frames() / 2)) sound->Read(samples.data(), kSoundPieceFrames);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static InputFile input("/tmp/qrf-inspect-fuzz-XXXXXX");
  if (!input.Write(data, size)) return 0;
  const std::string& file = input.path();

  const qrfconv::QrfInspection inspection = qrfconv::InspectQrf(file);
  qrfconv::DescribeInspection(file, inspection);

  // What --export and a viewer ask for: pictures at the start, at the end
  // and at a second, and the sound.
  qrf::QrfReader reader(file);
  const qrf::QrfLayout& layout = reader.layout();
  std::string problem;
  reader.Picture(0, &problem);
  reader.Picture(layout.pictureCount - 1, &problem);
  if (const auto record = reader.RecordOfSecond(1)) {
    reader.Picture(*record * layout.picturesPerRecord, &problem);
  }
  ReadSound(reader);
  return 0;
}
