/*
 * Makes a uniquely named folder on construction and deletes the whole tree on destruction.
 */
#include "scratch_folder.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace qrfconv::testing {

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qrfconv-test-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so pattern must be writable and names the real folder
  // only afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, error);
}

std::string TestClip(const std::string& name) { return std::string(QRF_TEST_MEDIA) + "/" + name; }

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::trunc) << text;
}

}  // namespace qrfconv::testing
