#include "options/output_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "options/status_texts.h"
#include "qrf/qrf.h"

namespace options {

std::string OutputFolderFault(const std::string& folder) {
  const std::string named = folder.empty() ? "The current folder" : "The output folder " + folder;
  const std::string path = folder.empty() ? "." : folder;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return named + " does not exist.";
  if (!S_ISDIR(status.st_mode)) return named + " is not a folder.";
  // Creating a file is the only sure test: permission bits, read-only mounts
  // and file systems such as /sys that take no new files all refuse it.
  std::string probe = path + "/.qrf-write-test-XXXXXX";
  const int file = ::mkstemp(probe.data());
  if (file < 0) {
    // procfs answers ENOENT, which would only confuse here.
    const int error = errno;
    if (error == ENOENT) return named + " cannot be written.";
    return named + " cannot be written: " + std::generic_category().message(error) + ".";
  }
  ::close(file);
  ::unlink(probe.c_str());
  return {};
}

std::string JobFailureText(std::uintptr_t kind, std::intptr_t code, const std::string& folder) {
  if (kind == FAIL_RESULT && static_cast<std::int32_t>(code) == QRF_E_OUTPUT_FULL) {
    return (folder.empty() ? "The current folder" : "The output folder " + folder) + " is full.";
  }
  if (kind == FAIL_RESULT) {
    if (std::string fault = OutputFolderFault(folder); !fault.empty()) return fault;
  }
  return FailureText(kind, code);
}

}  // namespace options
