#include "playback_clock.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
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

namespace {

// The sound's 16-bit PCM as the sink pulls it.
class PcmDevice final : public QIODevice {
 public:
  explicit PcmDevice(std::unique_ptr<qrf::QrfSound> sound) : m_sound(std::move(sound)) {
    open(QIODevice::ReadOnly);
  }

  bool isSequential() const override { return true; }
  bool Seek(std::int64_t frame) { return m_sound->Seek(frame); }
  int SampleRate() const { return m_sound->sampleRate(); }
  int Channels() const { return m_sound->channels(); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 frameBytes = qint64{2} * m_sound->channels();
    const std::int64_t frames =
        m_sound->Read(reinterpret_cast<std::int16_t*>(data), maxSize / frameBytes);
    return frames * frameBytes;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::unique_ptr<qrf::QrfSound> m_sound;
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
  }

  std::int64_t Position() const override {
    return m_base + (m_playing ? m_sink->processedUSecs() : 0);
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
