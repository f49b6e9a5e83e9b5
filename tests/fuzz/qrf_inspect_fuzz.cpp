// Arbitrary bytes as a QRF file under `qrfconv --inspect`: every field comes
// from the file, so no value may send a read past what is there.
#include <cstdint>
#include <string>

#include "input_file.h"
#include "qrf_inspection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static InputFile input("/tmp/qrf-inspect-fuzz-XXXXXX");
  if (!input.Write(data, size)) return 0;
  const std::string& file = input.path();

  const qrfconv::QrfInspection inspection = qrfconv::InspectQrf(file);
  qrfconv::DescribeInspection(file, inspection);
  // The test suites read single records back the same way.
  qrfconv::ReadRecordPicture(file, inspection, 0);
  qrfconv::ReadRecordPicture(file, inspection, inspection.recordCount - 1);
  return 0;
}
