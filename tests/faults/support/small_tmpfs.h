// A small tmpfs mounted over a folder: a disk that fills up, or one that
// cannot be written. Mounting needs root (CI runs as root); elsewhere
// Mounted() is false and the test skips.
#pragma once

#include <string>

namespace qrfconv::testing {

class SmallTmpfs {
 public:
  enum class Access { ReadWrite, ReadOnly };

  // Makes the folder when it is missing.
  SmallTmpfs(const std::string& folder, int kilobytes, Access access = Access::ReadWrite);
  ~SmallTmpfs();  // unmounts
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace qrfconv::testing

// Skips the test with the reason when the tmpfs could not be mounted.
#define QRF_SKIP_UNLESS_MOUNTED(tmpfs)                                 \
  if (!(tmpfs).Mounted())                                              \
  GTEST_SKIP() << "cannot mount a small tmpfs on " << (tmpfs).folder() \
               << " (needs root); the full-disk case is not tried"
