#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "decoding/source/ffmpeg_delivery_thread.h"

namespace qrf::ffmpeg {
namespace {

// A small picture whose first byte tells which one it is.
FramePtr Picture(int number) {
  FramePtr frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_GRAY8;
  frame->width = 4;
  frame->height = 2;
  EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
  frame->data[0][0] = static_cast<std::uint8_t>(number);
  return frame;
}

struct Delivered {
  std::vector<int> numbers;
  std::vector<std::int64_t> times;
};

TEST(DeliveryThread, DeliversEveryPictureInOrderPastASlowCallback) {
  std::atomic<bool> abort{false};
  Delivered got;
  DeliveryThread delivery(
      [&got](const AVFrame& frame, std::int64_t time) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        got.numbers.push_back(frame.data[0][0]);
        got.times.push_back(time);
      },
      abort);
  std::vector<int> expected;
  for (int n = 0; n < 20; ++n) {
    FramePtr picture = Picture(n);
    delivery.Push(*picture, n * 400'000);
    // The queue holds its own reference: the decoder reuses its frame at once.
    picture.reset();
    expected.push_back(n);
  }
  delivery.Finish();
  EXPECT_EQ(got.numbers, expected);
  ASSERT_EQ(got.times.size(), 20u);
  EXPECT_EQ(got.times.back(), 19 * 400'000);
}

TEST(DeliveryThread, AnAbortDeliversNothingMore) {
  std::atomic<bool> abort{false};
  std::atomic<int> calls{0};
  std::atomic<bool> release{false};
  DeliveryThread delivery(
      [&](const AVFrame&, std::int64_t) {
        ++calls;
        while (!release) std::this_thread::yield();
      },
      abort);
  // The first picture holds the callback; three more fill the queue.
  for (int n = 0; n < 4; ++n) delivery.Push(*Picture(n), n);
  while (calls == 0) std::this_thread::yield();
  abort = true;
  release = true;
  delivery.Finish();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace qrf::ffmpeg
