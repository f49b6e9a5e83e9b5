/*
 * Checks the folder of the running program and the private temporary folder. A forked child
 * creates a temporary folder, sends its path through a pipe and exits, so that the parent can see
 * that the folder is gone.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(Folders, ProgramFolderIsTheExecutablesFolder) {
  const std::string& folder = platform::ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // Both sides are made canonical, so symbolic links in the path do not matter.
  EXPECT_EQ(std::filesystem::canonical("/proc/self/exe").parent_path(),
            std::filesystem::canonical(folder));
}

TEST(Folders, TempFolderIsPrivateAndRemovedWhenTheProcessExits) {
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string& folder = platform::PrivateTempFolder();
    // A file inside makes sure that the removal copes with a folder that is not empty.
    std::ofstream(folder + ".video") << "records";
    const bool written =
        write(channel[1], folder.c_str(), folder.size()) == static_cast<ssize_t>(folder.size());
    // std::exit runs exit handlers and static destructors, which _exit would skip.
    std::exit(written ? 0 : 1);
  }
  // With the parent's write end closed, read returns 0 if the child dies without writing, where it
  // would otherwise block.
  close(channel[1]);
  char buffer[4096] = {};
  const ssize_t length = read(channel[0], buffer, sizeof buffer - 1);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_GT(length, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string folder(buffer, static_cast<std::size_t>(length));
  EXPECT_EQ(folder.back(), '/');
  EXPECT_FALSE(std::filesystem::exists(folder)) << folder;

  // And while the process lives, only its owner may enter it.
  const std::string& mine = platform::PrivateTempFolder();
  struct stat info {};
  ASSERT_EQ(stat(mine.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_NE(mine, folder);
}

}  // namespace
