// The output folder check both hosts make before converting.
#include "options/output_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "qrf/qrf.h"

namespace {

namespace fs = std::filesystem;

// Fixture that gives a test an empty folder named after the process id, so test processes running
// side by side do not share one. Tests within one process reuse the name, which works because
// TearDown removes the folder and its contents in between.
class OutputFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("output_folder_test." + std::to_string(::getpid()));
    fs::create_directory(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_F(OutputFolder, AWritableFolderHasNoFaultAndKeepsNoProbe) {
  for (const std::string& folder : {folder_.string(), folder_.string() + "/"}) {
    EXPECT_EQ(options::OutputFolderFault(folder), "") << folder;
  }
  // An iterator over an empty folder equals the default-constructed end iterator, so this fails if
  // the check leaves a file behind.
  EXPECT_EQ(fs::directory_iterator(folder_), fs::directory_iterator());
}

TEST_F(OutputFolder, FaultsNameTheFolder) {
  const std::string file = folder_ / "file.QRF";
  std::ofstream(file) << "x";
  const std::string missing = folder_ / "missing";
  // /proc takes no new files, not even from root.
  const std::pair<std::string, std::string> cases[] = {
      {missing, "The output folder " + missing + " does not exist."},
      {missing + "/deeper/", "The output folder " + missing + "/deeper/ does not exist."},
      {file + "/inside", "The output folder " + file + "/inside does not exist."},
      {file, "The output folder " + file + " is not a folder."},
      {"/proc", "The output folder /proc cannot be written"},
  };
  // rfind with position 0 can match only at the start, which makes this a prefix test. The /proc
  // entry depends on that, since it lists just the beginning of its text.
  for (const auto& [folder, fault] : cases) {
    EXPECT_EQ(options::OutputFolderFault(folder).rfind(fault, 0), 0u)
        << folder << ": " << options::OutputFolderFault(folder);
  }
}

// A general failure is put down to the folder when the folder has a fault, and shows its number
// otherwise. A rate that is too low keeps its own advice even though the folder is missing.
TEST_F(OutputFolder, AFailedStepNamesAFolderThatWentAway) {
  const std::string missing = folder_ / "missing";
  const std::tuple<std::uintptr_t, std::string, std::string> cases[] = {
      {FAIL_RESULT, folder_, "Failed result = 0x80004005"},
      {FAIL_RESULT, missing, "The output folder " + missing + " does not exist."},
      {FAIL_RATE_TOO_LOW, missing, "Please select larger graphic data size or smaller frame rate."},
  };
  for (const auto& [kind, folder, text] : cases) {
    EXPECT_EQ(options::JobFailureText(kind, QRF_E_FAIL, folder), text) << folder;
  }
}

TEST_F(OutputFolder, AFullDiskNamesTheFolder) {
  EXPECT_EQ(options::JobFailureText(FAIL_RESULT, QRF_E_OUTPUT_FULL, folder_),
            "The output folder " + folder_.string() + " is full.");
  // An empty folder is worded as the current folder, and a full temporary folder is reported
  // without naming the output folder passed in.
  EXPECT_EQ(options::JobFailureText(FAIL_RESULT, QRF_E_OUTPUT_FULL, ""),
            "The current folder is full.");
  EXPECT_EQ(options::JobFailureText(FAIL_RESULT, QRF_E_TEMP_FULL, folder_),
            "The temporary folder is full.");
}

TEST_F(OutputFolder, EmptyMeansTheCurrentFolder) {
  // The current folder belongs to the whole process, so it is put back before TearDown removes
  // folder_. The checks in between are EXPECT, not ASSERT, so a failed one still reaches that
  // step.
  const fs::path before = fs::current_path();
  fs::current_path(folder_);
  EXPECT_EQ(options::OutputFolderFault(""), "");
  fs::current_path("/proc");
  EXPECT_EQ(options::OutputFolderFault("").rfind("The current folder cannot be written", 0), 0u);
  fs::current_path(before);
}

}  // namespace
