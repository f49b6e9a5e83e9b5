// A window that plays a QRF file as a player would: its pictures at the
// header's frame rate and its sound, kept together by a PlaybackClock.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "playback_clock.h"
#include "reader/qrf_reader.h"

class QComboBox;
class QLabel;
class QPalette;
class QPushButton;
class QSlider;

class QrfViewer final : public QWidget {
  Q_OBJECT
 public:
  // The reader has checked the file's structure.
  QrfViewer(const QString& path, std::unique_ptr<qrf::QrfReader> reader,
            std::unique_ptr<PlaybackClock> clock, QWidget* parent = nullptr);
  ~QrfViewer() override;

  const QString& Path() const { return m_path; }

 public slots:
  // Shows the picture at the clock's position and, while playing, sets the
  // timer to when the next one is due.
  void ShowClockPosition();
  void SetPlaying(bool playing);
  // Seeks to the first record of `second`.
  void SeekSecond(int second);
  // The picture at 1, 2 or 3 times its stored size.
  void SetZoom(int zoom);

 private:
  void ShowPicture(const qrf::RgbImage& picture);
  void ShowTime(std::int64_t position);
  void WakeForPictureAfter(std::int64_t index, std::int64_t position);
  // Where the last picture ends, in microseconds.
  std::int64_t End() const;
  // The last second a record starts in.
  int LastSecond() const;

  QString m_path;
  std::unique_ptr<qrf::QrfReader> m_reader;
  std::unique_ptr<PlaybackClock> m_clock;
  QTimer m_nextPicture;
  int m_zoom = 1;
  std::int64_t m_pictureShown = -1;

  QLabel* m_picture;
  QPushButton* m_playPause;
  QSlider* m_position;
  QLabel* m_time;
  QLabel* m_info;
  QComboBox* m_zoomChoice;
};

using PlaybackClockMaker = std::function<std::unique_ptr<PlaybackClock>(const qrf::QrfReader&)>;

// Raises the viewer already open on `path`, or opens one in `colours`. A
// file that cannot be played gives a message box saying why instead, and
// nullptr.
QrfViewer* OpenQrfViewer(const QString& path, const QPalette& colours, QWidget* parent,
                         const PlaybackClockMaker& makeClock = MakePlaybackClock);
