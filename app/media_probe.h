// A source's length, read by FFmpeg apart from the library: the library
// holds one source at a time, and reading a header must not close the one
// being converted or shown.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

// Tenths of a second; none when the file is no media FFmpeg can read or tells
// no length.
std::optional<int> ProbeDurationTenths(const QString& path);

// Probes on the thread pool, so a slow disk or a large header never holds
// up the window; the answer comes back on the prober's own thread.
class DurationProber : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  void Probe(std::uint64_t itemId, const QString& path);

 signals:
  void Probed(std::uint64_t itemId, int tenths);
};
