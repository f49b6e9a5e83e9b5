// A file's bytes, for comparing outputs byte for byte.
#pragma once

#include <string>

namespace qrf::testing {

// Empty when the file cannot be read.
std::string FileContents(const std::string& path);

}  // namespace qrf::testing
