// A small, quick job: 96 x 64 pictures, 10 a second, 8 KB of them a
// second, 22.05 kHz mono sound.
#pragma once

#include <string>
#include <vector>

#include "qrf/qrf.h"

namespace qrfconv::testing {

// The block without window, device context, range and hook; graphicRate in
// KB per second as a host passes it.
TranscodeParams SmallJobParams();

// The same job as qrfconv's options, before its files.
std::vector<std::string> SmallJobOptions(const std::string& outputFolder,
                                         std::vector<std::string> moreOptions = {});

}  // namespace qrfconv::testing
