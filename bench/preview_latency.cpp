// How long a slider move takes to show its picture: Preview at whole seconds
// of the source, in a shuffled order, at the size the program's preview
// area asks for, on a source opened for preview. Prints the median, the 90th
// percentile and the slowest move in milliseconds.
//
//   preview_latency SOURCE [MOVES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/bitmap.h"
#include "platform/host_dc.h"
#include "platform/host_window.h"
#include "platform/text.h"
#include "qrf/qrf.h"

namespace {

constexpr int kPreviewWidth = 316;
constexpr int kPreviewHeight = 236;
constexpr int kDefaultMoves = 41;

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s SOURCE [MOVES]\n", argv[0]);
    return 2;
  }
  const int moves = argc == 3 ? std::max(1, std::atoi(argv[2])) : kDefaultMoves;
  const platform::HostWindow window =
      platform::RegisterHostWindow([](const platform::HostMessage&) {});
  const platform::HostDC dc = platform::GetHostDC(window);

  std::int64_t duration = 0;
  const std::u16string source = platform::Utf8ToUtf16(argv[1]);
  if (NewTranscoder(window, source.c_str(), u"", &duration) != QRF_S_OK) {
    std::fprintf(stderr, "preview_latency: cannot open %s\n", argv[1]);
    return 1;
  }
  // Whole seconds, as the program's slider gives them, in an order that
  // jumps both ways; the same order on every run.
  std::vector<std::int64_t> seconds;
  for (std::int64_t s = 0; s * QRF_UNITS_PER_SECOND <= duration; ++s) seconds.push_back(s);
  std::shuffle(seconds.begin(), seconds.end(), std::mt19937(20261216));

  std::vector<double> times;
  int blank = 0;
  for (int i = 0; i < moves; ++i) {
    const std::int64_t position = seconds[static_cast<std::size_t>(i) % seconds.size()];
    const auto begun = std::chrono::steady_clock::now();
    const QrfBitmap bitmap =
        Preview(position * QRF_UNITS_PER_SECOND, dc, kPreviewWidth, kPreviewHeight, 0, 0);
    const auto ended = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(ended - begun).count());
    if (bitmap == 0) ++blank;
    platform::DeleteHostBitmap(bitmap);
  }
  CloseTranscoder();
  platform::ReleaseHostDC(window, dc);
  platform::UnregisterHostWindow(window);

  std::printf("moves %d  median_ms %.1f  p90_ms %.1f  max_ms %.1f  no_picture %d\n", moves,
              Percentile(times, 0.5), Percentile(times, 0.9), Percentile(times, 1.0), blank);
  return blank == 0 ? 0 : 1;
}
