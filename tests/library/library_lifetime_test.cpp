// libqrf.so as a host sees it: loaded, used and unloaded by dlopen.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "qrf/qrf.h"

namespace {

const std::string kLibrary = QRF_BINARY_DIR "/bin/libqrf.so";

TEST(Library, ExportsExactlyTheFiveFunctions) {
  std::FILE* pipe = popen(("nm -D --defined-only " + kLibrary).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> functions;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    char type = 0;
    char name[400] = {};
    if (std::sscanf(line, "%*s %c %399s", &type, name) == 2 && (type == 'T' || type == 'W')) {
      functions.insert(name);
    }
  }
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(functions, (std::set<std::string>{"CloseTranscoder", "NewTranscoder", "Preview",
                                              "StopTranscode", "Transcode"}));
}

TEST(Library, LoadsCallsAndUnloadsTwice) {
  for (int round = 0; round < 2; ++round) {
    void* library = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto close = reinterpret_cast<decltype(&CloseTranscoder)>(dlsym(library, "CloseTranscoder"));
    auto stop = reinterpret_cast<decltype(&StopTranscode)>(dlsym(library, "StopTranscode"));
    auto transcode = reinterpret_cast<decltype(&Transcode)>(dlsym(library, "Transcode"));
    auto preview = reinterpret_cast<decltype(&Preview)>(dlsym(library, "Preview"));
    auto open = reinterpret_cast<decltype(&NewTranscoder)>(dlsym(library, "NewTranscoder"));
    ASSERT_TRUE(close && stop && transcode && preview && open);

    EXPECT_EQ(stop(), 1);
    TranscodeParams params{};
    EXPECT_EQ(transcode(&params), 0);  // nothing open
    EXPECT_EQ(preview(0, 0, 16, 16, 0, 0), 0u);
    std::int64_t duration = -1;
    EXPECT_LT(open(0, u"/nonexistent/clip.avi", u"", &duration), 0);
    EXPECT_EQ(duration, 0);
    EXPECT_EQ(close(), 1);
    EXPECT_EQ(dlclose(library), 0);
  }
}

int ThreadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// Whether the running job has begun to capture: its ".video" is in the
// library's private temporary folder, somewhere under `folder`.
bool Capturing(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator entry(folder, error), end;
       !error && entry != end; entry.increment(error)) {
    if (entry->path().filename() == ".video") return true;
  }
  return false;
}

TEST(Library, UnloadingWithASourceOpenAndAJobRunningClosesIt) {
  // A thread of a sanitizer's own, living as long as the process, starts
  // with the first thread made.
  std::thread([] {}).join();
  const int threadsBefore = ThreadCount();
  // The library's temporary folder goes where the test can watch it.
  std::string scratch = std::filesystem::temp_directory_path() / "lifetime-test-XXXXXX";
  ASSERT_NE(mkdtemp(scratch.data()), nullptr);
  ASSERT_EQ(setenv("TMPDIR", scratch.c_str(), 1), 0);
  const std::string out = std::filesystem::path(scratch) / "lifetime-test.QRF";
  const std::u16string destination(out.begin(), out.end());
  const std::string clip = QRF_TEST_MEDIA "/conversion_10s.avi";
  const std::u16string source(clip.begin(), clip.end());

  void* library = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto open = reinterpret_cast<decltype(&NewTranscoder)>(dlsym(library, "NewTranscoder"));
  auto transcode = reinterpret_cast<decltype(&Transcode)>(dlsym(library, "Transcode"));
  std::int64_t duration = 0;
  ASSERT_EQ(open(0, source.c_str(), destination.c_str(), &duration), 0);
  EXPECT_GT(duration, 0);
  TranscodeParams params{};
  params.targetWidth = 96;
  params.targetHeight = 64;
  params.fitWhole = 1;
  params.sampleRate = 22050;
  params.channels = 1;
  params.frameRate = 15;
  params.graphicRate = 25;
  params.compressionAccuracy = 90;
  params.previewInterval = 5;
  params.endTime = duration;
  ASSERT_EQ(transcode(&params), 1);
  // Unloaded as soon as the job captures: the whole job takes only tens of
  // milliseconds, and one that ends by itself rightly keeps its file.
  for (int i = 0; i < 10000 && !Capturing(scratch); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(dlclose(library), 0);

  // Decoder threads wind down as the graph goes; none may outlive it for long.
  for (int i = 0; i < 100 && ThreadCount() > threadsBefore; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(ThreadCount(), threadsBefore);
  EXPECT_FALSE(std::filesystem::exists(out));
  // The private folder itself goes when the process exits.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch)) {
    EXPECT_TRUE(entry.is_directory()) << entry.path() << " stays behind";
  }
  std::filesystem::remove_all(scratch);
  unsetenv("TMPDIR");
}

}  // namespace
