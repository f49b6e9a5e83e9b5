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

// The position the sound gives: what the audio device reports having
// played, and once the whole sound has been played, the time passing after
// it, so that pictures which outlast the sound still play to their end.
class SoundPosition {
 public:
  // `heard`: microseconds the device has played; `soundDone`: nothing of the
  // sound is left to hand to the device; `now`: any steady microsecond count.
  std::int64_t At(std::int64_t heard, bool soundDone, std::int64_t now);

 private:
  std::int64_t m_heard = -1;
  std::int64_t m_heardAt = 0;  // `now` when the device last reported progress
};

// The file's sound on the default audio device when there is one and the
// sound reads, otherwise an ElapsedClock.
std::unique_ptr<PlaybackClock> MakePlaybackClock(const qrf::QrfReader& reader);
