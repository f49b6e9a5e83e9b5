/*
 * Creates the folder, mounts a tmpfs of limited size over it and keeps the result, so that the
 * destructor detaches only a mount that was made.
 */
#include "small_tmpfs.h"

#include <sys/mount.h>

#include <filesystem>

namespace qrfconv::testing {

SmallTmpfs::SmallTmpfs(const std::string& folder, int kilobytes, Access access) : folder_(folder) {
  std::filesystem::create_directories(folder_);
  const unsigned long flags = MS_NOSUID | MS_NODEV | (access == Access::ReadOnly ? MS_RDONLY : 0);
  const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
  mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", flags, options.c_str()) == 0;
}

SmallTmpfs::~SmallTmpfs() {
  // MNT_DETACH takes the mount out of the tree even while files on it are open.
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace qrfconv::testing
