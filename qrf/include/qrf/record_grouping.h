// How a second of pictures is cut into records, and so the rate a file will
// play: the library groups a job's pictures so, and the hosts show the rate
// before a batch starts.
#pragma once

#include <algorithm>

namespace qrf {

// A record's strip of pictures stays within this many rows.
inline constexpr int kStripRows = 640;
// How many pictures a second the file's rate may miss the chosen one by to
// put more pictures into each record: one picture a second less (7 % at
// 15) costs little motion, while a record more a second costs its header.
inline constexpr int kRateSlack = 1;

struct RecordGrouping {
  int recordsPerSecond = 0;   // b
  int picturesPerRecord = 0;  // N
  int recordSize = 0;         // R, bytes
  int headerFrameRate = 0;    // F = b * N
};

// frameRate P (below 1 counts as 1 and above 255 as 255: the header holds
// 8 bits), graphicRate in bytes per second, pictures of `height` rows. Without the optimizer each
// record holds N pictures, at most kStripRows / height, and b = P div N records make a second, F =
// b x N, never above P (a player may not play faster than the user chose). Of the N whose F lies
// within kRateSlack of P the largest is taken: every record pays a JPEG header of about 600 bytes.
// N = 1 always gives F = P.
constexpr RecordGrouping ComputeRecordGrouping(int frameRate, int graphicRate, bool optimizer,
                                               int height) {
  frameRate = std::clamp(frameRate, 1, 255);
  RecordGrouping g;
  if (optimizer) {
    g.recordsPerSecond = 1;
    g.picturesPerRecord = frameRate;
  } else {
    const int fit = std::max(1, kStripRows / std::max(1, height));
    g.recordsPerSecond = frameRate;
    g.picturesPerRecord = 1;
    for (int n = std::min(fit, frameRate); n > 1; --n) {
      if (frameRate - frameRate / n * n <= kRateSlack) {
        g.recordsPerSecond = frameRate / n;
        g.picturesPerRecord = n;
        break;
      }
    }
  }
  g.recordSize = graphicRate / g.recordsPerSecond;
  g.headerFrameRate = g.recordsPerSecond * g.picturesPerRecord;
  return g;
}

// The grouping of one file: the rate the box of `boxHeight` rows gives (the
// one a host shows before a batch), in records of as many of the file's own
// pictures, `height` rows (at most boxHeight), as that rate divides into and
// the strip holds.
constexpr RecordGrouping ComputeFileGrouping(int frameRate, int graphicRate, bool optimizer,
                                             int boxHeight, int height) {
  RecordGrouping g = ComputeRecordGrouping(frameRate, graphicRate, optimizer, boxHeight);
  if (optimizer) return g;
  const int fit = std::max(1, kStripRows / std::max(1, height));
  for (int n = std::min(fit, g.headerFrameRate); n > g.picturesPerRecord; --n) {
    if (g.headerFrameRate % n == 0) {
      g.recordsPerSecond = g.headerFrameRate / n;
      g.picturesPerRecord = n;
      g.recordSize = graphicRate / g.recordsPerSecond;
      break;
    }
  }
  return g;
}

}  // namespace qrf
