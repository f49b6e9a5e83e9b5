// A folder of the test's own under the system's temporary folder, removed
// with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>

namespace qrfconv::testing {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A clip that scripts/make-test-media made for this build.
std::string TestClip(const std::string& name);

// Writes text to path, replacing the file.
void WriteText(const std::string& path, const std::string& text);

}  // namespace qrfconv::testing
