#include "playback_clock.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <string>

#include "reader/qrf_reader.h"

std::int64_t ElapsedClock::Position() const {
  return m_base + (m_running.isValid() ? m_running.nsecsElapsed() / 1000 : 0);
}

void ElapsedClock::Seek(std::int64_t position) {
  m_base = position;
  if (m_running.isValid()) m_running.start();
}

void ElapsedClock::SetPlaying(bool playing) {
  if (playing == Playing()) return;
  if (playing) {
    m_running.start();
  } else {
    m_base = Position();
    m_running.invalidate();
  }
}

std::int64_t SoundPosition::At(std::int64_t heard, bool soundDone, std::int64_t now) {
  if (heard != m_heard) {
    m_heard = heard;
    m_heardAt = now;
  }
  // While sound is left, a device that holds still (an underrun) holds the
  // pictures with it.
  return soundDone ? m_heard + (now - m_heardAt) : heard;
}

namespace {

// The sound's 16-bit PCM as the sink pulls it.
class PcmDevice final : public QIODevice {
 public:
  explicit PcmDevice(std::unique_ptr<qrf::QrfSound> sound) : m_sound(std::move(sound)) {
    open(QIODevice::ReadOnly);
  }

  bool isSequential() const override { return true; }
  // Past the sound's end means at its end: the pictures then play on alone.
  void Seek(std::int64_t frame) {
    m_exhausted = false;
    m_sound->Seek(std::clamp<std::int64_t>(frame, 0, m_sound->frames()));
  }
  int SampleRate() const { return m_sound->sampleRate(); }
  int Channels() const { return m_sound->channels(); }
  bool Exhausted() const { return m_exhausted; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 frameBytes = qint64{2} * m_sound->channels();
    const std::int64_t frames =
        m_sound->Read(reinterpret_cast<std::int16_t*>(data), maxSize / frameBytes);
    if (frames <= 0) m_exhausted = true;
    return frames * frameBytes;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::unique_ptr<qrf::QrfSound> m_sound;
  bool m_exhausted = false;
};

// The sink's processed time is the clock: the picture shown is the one
// whose sound the device has taken.
class SoundClock final : public PlaybackClock {
 public:
  SoundClock(const QAudioDevice& device, std::unique_ptr<qrf::QrfSound> sound)
      : m_pcm(std::move(sound)) {
    QAudioFormat format;
    format.setSampleRate(m_pcm.SampleRate());
    format.setChannelCount(m_pcm.Channels());
    format.setSampleFormat(QAudioFormat::Int16);
    m_sink = std::make_unique<QAudioSink>(device, format);
    m_steady.start();
  }

  std::int64_t Position() const override {
    if (!m_playing) return m_base;
    // A sink that could not start plays nothing; the pictures go on without it.
    const bool soundDone = m_pcm.Exhausted() || m_sink->state() == QAudio::StoppedState;
    return m_base + m_heard.At(m_sink->processedUSecs(), soundDone, m_steady.nsecsElapsed() / 1000);
  }

  void Seek(std::int64_t position) override {
    const bool playing = m_playing;
    SetPlaying(false);
    m_base = position;
    SetPlaying(playing);
  }

  void SetPlaying(bool playing) override {
    if (playing == m_playing) return;
    if (playing) {
      m_pcm.Seek(m_base * m_pcm.SampleRate() / 1'000'000);
      m_heard = SoundPosition();
      m_sink->start(&m_pcm);
    } else {
      m_base = Position();
      m_sink->stop();
    }
    m_playing = playing;
  }

  bool Playing() const override { return m_playing; }

 private:
  PcmDevice m_pcm;
  std::unique_ptr<QAudioSink> m_sink;
  QElapsedTimer m_steady;
  mutable SoundPosition m_heard;
  std::int64_t m_base = 0;
  bool m_playing = false;
};

}  // namespace

std::unique_ptr<PlaybackClock> MakePlaybackClock(const qrf::QrfReader& reader) {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (!device.isNull()) {
    std::string error;
    if (std::unique_ptr<qrf::QrfSound> sound = reader.OpenSound(&error)) {
      return std::make_unique<SoundClock>(device, std::move(sound));
    }
  }
  return std::make_unique<ElapsedClock>();
}
