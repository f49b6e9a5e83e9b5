#include "platform/folders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

std::string ExecutableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  std::string folder = exe.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = (base && *base ? std::string(base) : std::string("/tmp"));
    if (pattern.back() != '/') pattern += '/';
    pattern += "qrf-XXXXXX";
    // mkdtemp makes the folder 0700: nobody else can plant or read files in it.
    if (mkdtemp(pattern.data())) path_ = pattern + '/';
  }
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const std::string& ProgramFolder() {
  static const std::string folder = ExecutableFolder();
  return folder;
}

const std::string& PrivateTempFolder() {
  // A function-local static: made on first use, removed when the process
  // exits normally.
  static const TempFolder folder;
  return folder.path();
}

}  // namespace platform
