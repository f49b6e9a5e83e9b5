/*
 * Reads a whole file into a string, in binary mode so that no byte is translated.
 */
#include "file_contents.h"

#include <fstream>
#include <iterator>

namespace qrf::testing {

std::string FileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace qrf::testing
