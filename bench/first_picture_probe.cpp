// Preloaded into qrfconv by bench/startup: notes how long after the moment
// in QRF_PROBE_START_NS (CLOCK_REALTIME, set just before the process
// starts) the first picture came out of a decoder and the first decoded
// picture was converted for the capture, and prints both at exit.
#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace {

std::int64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

std::atomic<std::int64_t> g_decoded{0};
std::atomic<std::int64_t> g_converted{0};

void NoteFirst(std::atomic<std::int64_t>& when) {
  std::int64_t none = 0;
  when.compare_exchange_strong(none, Now());
}

double MillisecondsAfterStart(std::int64_t when) {
  const char* start = std::getenv("QRF_PROBE_START_NS");
  if (!start || when == 0) return -1.0;
  return static_cast<double>(when - std::strtoll(start, nullptr, 10)) / 1e6;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void Report() {
  std::fprintf(stderr, "first picture decoded %.1f ms, converted %.1f ms\n",
               MillisecondsAfterStart(g_decoded.load()),
               MillisecondsAfterStart(g_converted.load()));
}

}  // namespace

extern "C" int avcodec_receive_frame(AVCodecContext* context, AVFrame* frame) {
  static const auto next = Next<int (*)(AVCodecContext*, AVFrame*)>("avcodec_receive_frame");
  const int result = next(context, frame);
  if (result == 0 && context->codec_type == AVMEDIA_TYPE_VIDEO) NoteFirst(g_decoded);
  return result;
}

extern "C" int sws_scale(SwsContext* context, const std::uint8_t* const source[],
                         const int sourceStride[], int sliceY, int sliceHeight,
                         std::uint8_t* const destination[], const int destinationStride[]) {
  static const auto next = Next<int (*)(SwsContext*, const std::uint8_t* const[], const int[], int,
                                        int, std::uint8_t* const[], const int[])>("sws_scale");
  NoteFirst(g_converted);
  return next(context, source, sourceStride, sliceY, sliceHeight, destination, destinationStride);
}
