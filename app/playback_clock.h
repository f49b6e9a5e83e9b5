// Where playback is in a file. The viewer shows the picture at the clock's
// position, so the pictures follow whatever drives the clock: the sound as
// the audio device takes it, or the time that passes when there is no
// device to take it.
#pragma once

#include <QElapsedTimer>
#include <cstdint>
#include <memory>

namespace qrf {
class QrfReader;
}

class PlaybackClock {
 public:
  virtual ~PlaybackClock() = default;

  // Microseconds into the file.
  virtual std::int64_t Position() const = 0;
  // Moves to `position`, playing on if it was playing.
  virtual void Seek(std::int64_t position) = 0;
  virtual void SetPlaying(bool playing) = 0;
  virtual bool Playing() const = 0;
};

// The time that passes while playing: for a machine with no audio device.
class ElapsedClock final : public PlaybackClock {
 public:
  std::int64_t Position() const override;
  void Seek(std::int64_t position) override;
  void SetPlaying(bool playing) override;
  bool Playing() const override { return m_running.isValid(); }

 private:
  std::int64_t m_base = 0;
  QElapsedTimer m_running;  // invalid while paused
};

// The file's sound on the default audio device when there is one and the
// sound reads, otherwise an ElapsedClock.
std::unique_ptr<PlaybackClock> MakePlaybackClock(const qrf::QrfReader& reader);
