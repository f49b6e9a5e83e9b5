// A mutated small clip opened and converted through the five exports, the
// way qrfconv converts a file: the job ends with a sound QRF file or with a
// failure that leaves nothing behind, and never crashes or hangs.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "faults/support/small_job.h"
#include "file_converter.h"
#include "input_file.h"
#include "platform/folders.h"
#include "qrf/qrf.h"
#include "qrf_inspection.h"

namespace {

namespace fs = std::filesystem;

// The first second only, so one input costs little.
qrfconv::ConversionSettings FirstSecond() {
  qrfconv::ConversionSettings settings;
  settings.params = qrfconv::testing::SmallJobParams();
  settings.endTenths = 10;
  return settings;
}

bool TemporaryFolderEmpty() {
  std::error_code error;
  return fs::is_empty(platform::PrivateTempFolder(), error) && !error;
}

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "convert_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static InputFile input("/tmp/convert-fuzz-XXXXXX");
  static platform::HostMessageQueue host;
  static const qrfconv::ConversionSettings settings = FirstSecond();
  static const std::atomic<bool> noInterrupt{false};
  if (!input.Write(data, size)) return 0;
  const std::string& source = input.path();
  const std::string destination = source + ".QRF";

  const qrfconv::FileOutcome outcome =
      qrfconv::ConvertFile(host, source, destination, settings, nullptr, noInterrupt);
  CloseTranscoder();
  Check(TemporaryFolderEmpty(), "a temporary file was left behind");
  if (outcome.result == qrfconv::FileResult::Converted) {
    const qrfconv::QrfInspection inspection = qrfconv::InspectQrf(destination);
    if (!inspection.Sound()) {
      std::fputs(qrfconv::DescribeInspection(destination, inspection).c_str(), stderr);
    }
    Check(inspection.Sound(), "a converted file does not inspect sound");
  } else {
    Check(!fs::exists(destination), "a failed job left its destination");
  }
  fs::remove(destination);
  return 0;
}
