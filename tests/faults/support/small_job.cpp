/*
 * Describes one job twice, as a parameter block and as command-line options; a value changed in
 * one must be changed in the other.
 */
#include "small_job.h"

namespace qrfconv::testing {

TranscodeParams SmallJobParams() {
  // Value-initialisation zeroes every field not set below, including those the caller fills in.
  TranscodeParams p{};
  p.targetWidth = 96;
  p.targetHeight = 64;
  p.fitWhole = 1;
  p.sampleRate = 22050;
  p.channels = 1;
  p.frameRate = 10;
  p.graphicRate = 8;
  p.compressionAccuracy = 70;
  p.previewInterval = 10;
  return p;
}

std::vector<std::string> SmallJobOptions(const std::string& outputFolder,
                                         std::vector<std::string> moreOptions) {
  std::vector<std::string> args{"-o",     outputFolder, "--size",        "96x64", "--fps", "10",
                                "--rate", "8",          "--sample-rate", "22050", "--mono"};
  // Extra options go last, so a test can repeat one already given, as the disk tests do with
  // --rate.
  args.insert(args.end(), moreOptions.begin(), moreOptions.end());
  return args;
}

}  // namespace qrfconv::testing
