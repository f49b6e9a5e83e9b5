#include "platform/host_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/bitmap.h"
#include "platform/host_dc.h"
#include "platform/host_message_queue.h"

namespace {

using namespace std::chrono_literals;

TEST(HostWindow, MessagesFromManyThreadsKeepEachThreadsOrder) {
  platform::HostMessageQueue queue;
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // The message number tells which thread posted, and the two parameters carry the position
        // and its negative, so that a lost, swapped or truncated value shows.
        EXPECT_TRUE(platform::PostHostMessage(queue.window(), 2000 + t, i, -i));
      }
    });
  }
  for (auto& p : posters) p.join();
  // Threads may interleave freely, so an expected position is kept per thread and only the order
  // within a thread is checked.
  std::vector<int> next(kThreads, 0);
  for (int n = 0; n < kThreads * kEach; ++n) {
    auto m = queue.Wait(1s);
    ASSERT_TRUE(m);
    const int t = static_cast<int>(m->message) - 2000;
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(m->wParam, static_cast<std::uintptr_t>(next[t]));
    EXPECT_EQ(m->lParam, -static_cast<std::intptr_t>(next[t]));
    ++next[t];
  }
  // After the 2000 messages posted, a further wait must run out of time, which shows that none was
  // delivered twice.
  EXPECT_FALSE(queue.Wait(10ms));
}

TEST(HostWindow, MessagesToAnUnregisteredWindowAreDroppedWithTheirBitmaps) {
  const int before = platform::LiveHostBitmaps();
  // Declared outside the block so that the number outlives its queue and can be posted to once the
  // window is gone.
  platform::HostWindow window;
  {
    platform::HostMessageQueue queue;
    window = queue.window();
    const std::uint8_t pixel[4] = {1, 2, 3, 0};
    // Left unread: the queue deletes its bitmap when it goes.
    const auto unread = platform::CreateHostBitmapFromBGR(1, 1, pixel, 4, true);
    EXPECT_TRUE(platform::PostHostMessage(window, platform::kBitmapCarryingMessage, 50,
                                          static_cast<std::intptr_t>(unread)));
  }
  const std::uint8_t pixel[4] = {1, 2, 3, 0};
  const auto dropped = platform::CreateHostBitmapFromBGR(1, 1, pixel, 4, true);
  // A refused post still takes over the bitmap: the caller does not delete it, and the count at
  // the end must be back where it was.
  EXPECT_FALSE(platform::PostHostMessage(window, platform::kBitmapCarryingMessage, 50,
                                         static_cast<std::intptr_t>(dropped)));
  EXPECT_FALSE(platform::PostHostMessage(0, 1026, 0, 0));
  EXPECT_EQ(platform::LiveHostBitmaps(), before);
}

// A handle is released with the window it was taken for. Release returns 1 on success and 0 for a
// wrong window or a second release, and a refused release leaves the count alone. Window 0 yields
// handle 0, which is not counted.
TEST(HostDC, EveryHandleOutIsCounted) {
  platform::HostMessageQueue queue;
  const int before = platform::OutstandingHostDCs();
  const auto a = platform::GetHostDC(queue.window());
  const auto b = platform::GetHostDC(queue.window());
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(platform::GetHostDC(0), 0u);
  EXPECT_EQ(platform::OutstandingHostDCs(), before + 2);
  EXPECT_EQ(platform::ReleaseHostDC(queue.window() + 1, a), 0);  // wrong window
  EXPECT_EQ(platform::ReleaseHostDC(queue.window(), a), 1);
  EXPECT_EQ(platform::ReleaseHostDC(queue.window(), a), 0);  // twice
  EXPECT_EQ(platform::ReleaseHostDC(queue.window(), b), 1);
  EXPECT_EQ(platform::OutstandingHostDCs(), before);
}

TEST(HostBitmap, ConvertsBottomUpBgrRowsToTopDownPixels) {
  // 2 x 2, rows padded to 8 bytes, bottom row first.
  const std::uint8_t rows[16] = {
      0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0,  // bottom: (1,2,3) (4,5,6)
      0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0,  // top
  };
  const auto bitmap = platform::CreateHostBitmapFromBGR(2, 2, rows, 8, true);
  const auto view = platform::ViewHostBitmap(bitmap);
  ASSERT_EQ(view.width, 2);
  ASSERT_EQ(view.height, 2);
  // The top row is stored last but comes out first. Its bytes 11 12 13 are blue, green and red,
  // which gives 0xFF131211 with an opaque alpha in the high byte. The two padding bytes of a row
  // are skipped through the stride of 8.
  EXPECT_EQ(view.pixels[0], 0xFF131211u);
  EXPECT_EQ(view.pixels[1], 0xFF161514u);
  EXPECT_EQ(view.pixels[2], 0xFF030201u);
  EXPECT_EQ(view.pixels[3], 0xFF060504u);
  platform::DeleteHostBitmap(bitmap);
  EXPECT_EQ(platform::CreateHostBitmapFromBGR(0, 2, rows, 8, true), 0u);
  EXPECT_EQ(platform::ViewHostBitmap(0).pixels, nullptr);
}

}  // namespace
