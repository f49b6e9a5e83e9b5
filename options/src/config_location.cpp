/*
 * Finds config.ini by trying the program's own folder first and then a fallback: the installed
 * data folder for the shipped copy, the user's configuration folder for the one to read and write.
 * The second lookup calls the first to seed a missing user copy.
 */
#include "options/config_location.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/folders.h"

namespace options {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "config.ini";

bool IsFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

fs::path UserConfigFolder() {
  // Only an absolute path counts; a relative or empty value falls through to HOME.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    return fs::path(xdg) / "qrf_transcode";
  }
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : "") / ".config" / "qrf_transcode";
}

}  // namespace

std::string ShippedConfigPath() {
  const fs::path besideProgram = fs::path(platform::ProgramFolder()) / kFileName;
  if (IsFile(besideProgram)) return besideProgram.string();
  const fs::path installed =
      fs::path(platform::ProgramFolder()) / ".." / "share" / "qrf_transcode" / kFileName;
  // Folds the ".." by text alone: /usr/bin/../share becomes /usr/share.
  if (IsFile(installed)) return installed.lexically_normal().string();
  return {};
}

std::string ConfigPath() {
  const fs::path besideProgram = fs::path(platform::ProgramFolder()) / kFileName;
  if (IsFile(besideProgram) && access(besideProgram.c_str(), W_OK) == 0 &&
      access(platform::ProgramFolder().c_str(), W_OK) == 0) {
    return besideProgram.string();
  }
  const fs::path userCopy = UserConfigFolder() / kFileName;
  // A user copy that exists is left as it is, so the user's settings survive later changes to the
  // shipped file.
  if (!IsFile(userCopy)) {
    std::error_code error;
    fs::create_directories(userCopy.parent_path(), error);
    if (const std::string shipped = ShippedConfigPath(); !shipped.empty()) {
      fs::copy_file(shipped, userCopy, error);  // a failed seed only means defaults
    }
  }
  return userCopy.string();
}

}  // namespace options
