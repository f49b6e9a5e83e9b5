/*
 * Plays a file by asking the clock where it is and drawing the picture that belongs there, not by
 * counting timer ticks. ShowClockPosition is the centre: the timer, a seek and the start of play
 * lead to it, and while the clock runs it sets the timer for the next picture. The button, slider
 * and zoom box both command the viewer and are set by it, so signals are blocked where a setting
 * would come back as a command. OpenQrfViewer checks the reader before building a window and keeps
 * a table of open viewers, whose entries go when the viewers are destroyed.
 */
#include "qrf_viewer.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr std::int64_t kMicroseconds = 1'000'000;
constexpr std::int64_t kMicrosecondsPerMillisecond = 1'000;

// Whole seconds, rounded down, with the seconds padded to two digits: 125,900,000 microseconds
// gives 2:05.
QString MinutesSeconds(std::int64_t microseconds) {
  const std::int64_t seconds = microseconds / kMicroseconds;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString InfoText(const qrf::QrfLayout& layout) {
  return QStringLiteral("%1 \u00d7 %2, %3 pictures a second, %4 Hz %5 IMA ADPCM")
      .arg(layout.width)
      .arg(layout.height)
      .arg(layout.framesPerSecond)
      .arg(layout.sampleRate)
      .arg(layout.channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo"));
}

// The open viewers by the file they show.
QHash<QString, QrfViewer*>& OpenViewers() {
  static QHash<QString, QrfViewer*> viewers;
  return viewers;
}

// The canonical path resolves links, so two names of one file find the same viewer. It is empty
// for a file that does not exist, hence the absolute path as a fallback.
QString ViewerKey(const QString& path) {
  const QFileInfo file(path);
  const QString canonical = file.canonicalFilePath();
  return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

}  // namespace

QrfViewer::QrfViewer(const QString& path, std::unique_ptr<qrf::QrfReader> reader,
                     std::unique_ptr<PlaybackClock> clock, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_path(path),
      m_reader(std::move(reader)),
      m_clock(std::move(clock)),
      m_nextPicture(this),
      m_picture(new QLabel(this)),
      m_playPause(new QPushButton(QStringLiteral("Play"), this)),
      m_position(new QSlider(Qt::Horizontal, this)),
      m_time(new QLabel(this)),
      m_info(new QLabel(InfoText(m_reader->layout()), this)),
      m_zoomChoice(new QComboBox(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QFileInfo(path).fileName());
  m_picture->setObjectName(QStringLiteral("picture"));
  m_playPause->setObjectName(QStringLiteral("playPause"));
  m_position->setObjectName(QStringLiteral("position"));
  m_time->setObjectName(QStringLiteral("time"));
  m_info->setObjectName(QStringLiteral("info"));
  m_zoomChoice->setObjectName(QStringLiteral("zoom"));

  m_playPause->setCheckable(true);
  m_position->setRange(0, LastSecond());
  m_position->setPageStep(1);
  for (const char* zoom : {"1\u00d7", "2\u00d7", "3\u00d7"}) {
    m_zoomChoice->addItem(QString::fromUtf8(zoom));
  }
  m_picture->setAlignment(Qt::AlignCenter);

  auto* controls = new QHBoxLayout;
  controls->addWidget(m_playPause);
  controls->addWidget(m_position, 1);
  controls->addWidget(m_time);
  controls->addWidget(m_zoomChoice);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(m_picture, 0, Qt::AlignCenter);
  layout->addLayout(controls);
  layout->addWidget(m_info);

  m_nextPicture.setObjectName(QStringLiteral("nextPicture"));
  m_nextPicture.setSingleShot(true);
  // A coarse timer may wake a twentieth of its wait late.
  m_nextPicture.setTimerType(Qt::PreciseTimer);
  connect(&m_nextPicture, &QTimer::timeout, this, &QrfViewer::ShowClockPosition);
  connect(m_playPause, &QPushButton::toggled, this, &QrfViewer::SetPlaying);
  connect(m_position, &QSlider::valueChanged, this, &QrfViewer::SeekSecond);
  connect(m_zoomChoice, &QComboBox::currentIndexChanged, this,
          [this](int index) { SetZoom(index + 1); });
  // A player's keys: Space plays and pauses, the arrows step a second, Esc
  // closes.
  const auto key = [this](QKeySequence keys, auto action) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
  };
  key(QKeySequence(Qt::Key_Space), [this] { m_playPause->toggle(); });
  // The slider holds the whole second, so Left at 3.7 seconds goes to 2.0. At either end setValue
  // clamps, the value stays the same and no seek follows.
  key(QKeySequence(Qt::Key_Left), [this] { m_position->setValue(m_position->value() - 1); });
  key(QKeySequence(Qt::Key_Right), [this] { m_position->setValue(m_position->value() + 1); });
  key(QKeySequence(Qt::Key_Escape), [this] { close(); });
  // With no picture shown yet this just sets m_zoom and the label's size; ShowClockPosition then
  // draws the first picture at that size.
  SetZoom(1);
  ShowClockPosition();
}

QrfViewer::~QrfViewer() = default;

// Counts from the last record's index, not the record count: 20 records at 10 a second end in
// second 1, since 19 / 10 is 1, and the slider gets no position past the file.
int QrfViewer::LastSecond() const {
  const qrf::QrfLayout& layout = m_reader->layout();
  return static_cast<int>((layout.recordCount - 1) / layout.RecordsPerSecond());
}

// Multiplied in 64 bits before dividing, so the fraction is lost just once: 100 pictures at 15 a
// second end at 6,666,666.
std::int64_t QrfViewer::End() const {
  const qrf::QrfLayout& layout = m_reader->layout();
  return std::int64_t{layout.pictureCount} * kMicroseconds / layout.framesPerSecond;
}

void QrfViewer::ShowClockPosition() {
  const qrf::QrfLayout& layout = m_reader->layout();
  std::int64_t position = m_clock->Position();
  if (position >= End() && m_clock->Playing()) {
    // On a timer wake, unchecking the button runs SetPlaying(false) through its toggled signal, so
    // the clock is stopped before WakeForPictureAfter asks whether it plays.
    m_playPause->setChecked(false);  // a player stops at the end
    position = End();
  }
  ShowTime(position);
  // At the end position the division can give pictureCount itself, one past the last index; the
  // clamp keeps the last picture on show.
  const std::int64_t index = std::clamp<std::int64_t>(
      position * layout.framesPerSecond / kMicroseconds, 0, layout.pictureCount - 1);
  // Several calls may fall within one picture; it is fetched and scaled again just when the index
  // changes.
  if (index != m_pictureShown) {
    std::string problem;
    const qrf::RgbImage* picture = m_reader->Picture(index, &problem);
    if (!picture) {
      // Forgetting the index makes the next call try the picture again, and keeps SetZoom from
      // asking for it.
      m_pictureShown = -1;
      m_playPause->setChecked(false);
      m_time->setText(QString::fromStdString(problem));
      return;
    }
    m_pictureShown = index;
    ShowPicture(*picture);
  }
  WakeForPictureAfter(index, position);
}

void QrfViewer::WakeForPictureAfter(std::int64_t index, std::int64_t position) {
  if (!m_clock->Playing()) return;
  // The clock is read again then, so the pictures keep to the sound however
  // its device reports progress; the last picture's successor is the end.
  const std::int64_t framesPerSecond = m_reader->layout().framesPerSecond;
  // Rounded up, or the timer could wake inside the old picture. At 30 a second picture 1 is due at
  // 33,334: at 33,333 the index would still come out as 0.
  const std::int64_t due = ((index + 1) * kMicroseconds + framesPerSecond - 1) / framesPerSecond;
  // A clock already past the due time would give zero or less; one microsecond becomes a wait of 1
  // ms below. Likewise 33,334 microseconds become 34 ms, never 33.
  const std::int64_t wait = std::max<std::int64_t>(due - position, 1);
  m_nextPicture.start(
      static_cast<int>((wait + kMicrosecondsPerMillisecond - 1) / kMicrosecondsPerMillisecond));
}

void QrfViewer::ShowTime(std::int64_t position) {
  m_time->setText(MinutesSeconds(position) + QStringLiteral(" / ") + MinutesSeconds(End()));
  // Without this, valueChanged would call SeekSecond and throw the clock back to the start of the
  // second it is in.
  const QSignalBlocker quiet(m_position);
  m_position->setValue(static_cast<int>(position / kMicroseconds));
}

void QrfViewer::ShowPicture(const qrf::RgbImage& picture) {
  // The rows are packed, so the stride is given: by default QImage expects rows padded to four
  // bytes, and a width of 5 would be read as 16 bytes a row instead of 15. The image borrows the
  // picture's bytes, which must last until the pixmap is made.
  const QImage image(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
                     QImage::Format_RGB888);
  m_picture->setPixmap(
      QPixmap::fromImage(image.scaled(picture.width * m_zoom, picture.height * m_zoom)));
}

// Reached from the button's toggled signal or called directly; setting the button with its signals
// blocked serves both without running this twice.
void QrfViewer::SetPlaying(bool playing) {
  const QSignalBlocker quiet(m_playPause);
  m_playPause->setChecked(playing);
  m_playPause->setText(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
  // Must come before the clock starts, or ShowClockPosition would find it playing at the end and
  // stop it again.
  if (playing && m_clock->Position() >= End()) m_clock->Seek(0);  // plays again
  m_clock->SetPlaying(playing);
  if (playing) {
    ShowClockPosition();
  } else {
    m_nextPicture.stop();
  }
}

void QrfViewer::SeekSecond(int second) {
  // The slider counts seconds; each starts a record.
  const std::optional<std::int64_t> record = m_reader->RecordOfSecond(second);
  if (!record) return;
  // Playing or paused stays as it was. While playing, the redraw below starts the timer again,
  // which replaces the wait set for the old position.
  m_clock->Seek(second * kMicroseconds);
  ShowClockPosition();
}

// The zoom counts from 1 and the box's index from 0. The picture on show is drawn again at once,
// so a paused viewer changes size too.
void QrfViewer::SetZoom(int zoom) {
  m_zoom = zoom;
  const qrf::QrfLayout& layout = m_reader->layout();
  m_picture->setFixedSize(layout.width * zoom, layout.height * zoom);
  {
    const QSignalBlocker quiet(m_zoomChoice);
    m_zoomChoice->setCurrentIndex(zoom - 1);
  }
  std::string problem;
  if (const qrf::RgbImage* picture =
          m_pictureShown >= 0 ? m_reader->Picture(m_pictureShown, &problem) : nullptr) {
    ShowPicture(*picture);
  }
}

QrfViewer* OpenQrfViewer(const QString& path, const QPalette& colours, QWidget* parent,
                         const PlaybackClockMaker& makeClock) {
  const QString key = ViewerKey(path);
  if (QrfViewer* open = OpenViewers().value(key)) {
    open->showNormal();
    open->raise();
    open->activateWindow();
    return open;
  }
  auto reader = std::make_unique<qrf::QrfReader>(path.toStdString());
  // A sound file may still hold no pictures; it is refused here because the viewer clamps picture
  // indexes to pictureCount - 1, which would be -1.
  const std::string fault = !reader->Sound()                     ? reader->Fault()
                            : reader->layout().pictureCount == 0 ? "it holds no pictures"
                                                                 : std::string();
  if (!fault.empty()) {
    QMessageBox::warning(parent, QStringLiteral("Open QRF file"),
                         QStringLiteral("%1 cannot be played: %2.")
                             .arg(QDir::toNativeSeparators(path), QString::fromStdString(fault)));
    return nullptr;
  }
  // Made while `reader` still owns the object. Moving the pointer leaves the reader itself in
  // place, and the viewer's member order destroys the clock before it.
  std::unique_ptr<PlaybackClock> clock = makeClock(*reader);
  auto* viewer = new QrfViewer(path, std::move(reader), std::move(clock), parent);
  viewer->setPalette(colours);
  OpenViewers().insert(key, viewer);
  // The key is captured by value: the viewer's own members are gone when destroyed is emitted, and
  // the file may have been moved since, giving another key.
  QObject::connect(viewer, &QObject::destroyed, [key] { OpenViewers().remove(key); });
  viewer->show();
  return viewer;
}
