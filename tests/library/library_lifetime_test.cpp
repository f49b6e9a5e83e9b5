// libqrf.so as a host sees it: loaded, used and unloaded by dlopen.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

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

}  // namespace
