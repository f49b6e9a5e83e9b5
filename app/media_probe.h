// What the file list shows of a source before it is opened: its length and
// its sound tracks, read by FFmpeg apart from the library: the library holds
// one source at a time, and reading a header must not close the one being
// converted or shown.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "probe/sound_tracks.h"

struct ProbedMedia {
  // Tenths of a second; none when the file tells no length.
  std::optional<int> tenths;
  std::vector<qrf::SoundTrack> soundTracks;
};

// Nothing when the file is no media FFmpeg can read.
std::optional<ProbedMedia> ProbeMedia(const QString& path);

// Probes on the thread pool, so a slow disk or a large header never holds
// up the window; the answer comes back on the prober's own thread.
class MediaProber : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  void Probe(std::uint64_t itemId, const QString& path);

 signals:
  void Probed(std::uint64_t itemId, const ProbedMedia& media);
};
