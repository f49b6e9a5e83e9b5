/*
 * Converts three seconds of a clip with the qrfconv program, then checks the viewer window against
 * the pictures that came out. The set-up notes the number drawn in each picture; Shown reads the
 * number off the viewer's label and looks it up there, which turns pixels into a picture index.
 * The playback tests give the viewer a clock that stands still until it is moved by hand, so the
 * expected pictures and waits are exact. Viewers are found among the application's top-level
 * windows and deleted after each test, because a viewer left open would be raised again by the
 * next test.
 */
#include "qrf_viewer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "list_columns.h"
#include "media_clips.h"
#include "status_texts.h"
#include "support/dialog_fixture.h"

namespace {

// Positions count microseconds, so at 10 pictures a second one picture lasts 100,000.
constexpr std::int64_t kSecond = 1'000'000;
// The clip converts from this second of conversion_10s.avi, 10 pictures a
// second, one record a second.
constexpr int kStartSeconds = 2;
constexpr int kFramesPerSecond = 10;

// A clock the test moves by hand.
class HandClock final : public PlaybackClock {
 public:
  std::int64_t Position() const override { return position; }
  void Seek(std::int64_t to) override { position = to; }
  void SetPlaying(bool on) override { playing = on; }
  bool Playing() const override { return playing; }

  // Public, so a test can move the time and read back what the viewer asked for through Seek and
  // SetPlaying. Setting position tells the viewer nothing; a test calls ShowClockPosition
  // afterwards to make it look.
  std::int64_t position = 0;
  bool playing = false;
};

// The clip's numbers go up by 25 a second and the result is cut to a whole number: picture 0 gives
// 50, picture 1 gives 52 (from 52.5) and picture 29 gives 122 (from 122.5).
int ClipNumberAtPicture(int index) {
  return static_cast<int>((kStartSeconds + static_cast<double>(index) / kFramesPerSecond) * 25);
}

// Reads colours through pixelColor, so the pixel format of the image doesn't matter; both the
// reader's pictures and the viewer's label go through here and can be compared.
template <typename Picture>
int NumberOf(const Picture& picture) {
  return qrf::testing::PictureNumberOf(picture.width(), picture.height(), [&](int x, int y) {
    const QColor c = picture.pixelColor(x, y);
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(c.red()),
                                       static_cast<std::uint8_t>(c.green()),
                                       static_cast<std::uint8_t>(c.blue())};
  });
}

}  // namespace

// Qt Test runs initTestCase once before the tests and cleanup after each of them. When
// initTestCase fails the tests are not run, so they can count on m_path and m_numbers being
// filled.
class QrfViewerTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    QVERIFY(m_folder.isValid());
    QProcess qrfconv;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables point into the temporary folder, so settings looked up through them don't
    // come from the home of whoever runs the test.
    environment.insert("HOME", m_folder.path());
    environment.insert("XDG_CONFIG_HOME", m_folder.path());
    qrfconv.setProcessEnvironment(environment);
    qrfconv.start(QStringLiteral(QRF_BINARY_DIR "/bin/qrfconv"),
                  {"-o", m_folder.path(), "--size", "96x64", "--fit", "whole", "--fps",
                   QString::number(kFramesPerSecond), "--sample-rate", "22050", "--start",
                   QString::number(kStartSeconds), "--end", "5",
                   QStringLiteral(QRF_TEST_MEDIA "/conversion_10s.avi")});
    QVERIFY(qrfconv.waitForFinished(120'000));
    QVERIFY2(qrfconv.exitCode() == 0, qrfconv.readAllStandardError().constData());
    m_path = m_folder.filePath("conversion_10s.QRF");

    // What each picture shows, as the reader gives it: the clip's pictures
    // a tenth of a second apart, each number once.
    qrf::QrfReader reader(m_path.toStdString());
    // A file the reader finds fault with ends the set-up here, with the reader's own words as the
    // message.
    QVERIFY2(reader.Sound(), reader.Fault().c_str());
    std::string problem;
    for (std::int64_t n = 0; n < reader.layout().pictureCount; ++n) {
      const qrf::RgbImage* p = reader.Picture(n, &problem);
      QVERIFY2(p, problem.c_str());
      // The image borrows the reader's bytes without copying them, so it is used up before the
      // next Picture call. The row length is given because QImage otherwise expects rows padded to
      // four bytes: 85 pixels take 255 bytes, not 256.
      const QImage image(p->rgb.data(), p->width, p->height, p->width * 3, QImage::Format_RGB888);
      m_numbers.push_back(NumberOf(image));
    }
    // Seconds 2 to 5 at 10 pictures a second make 30.
    QCOMPARE(m_numbers.size(), std::size_t{30});
    for (std::size_t i = 0; i < m_numbers.size(); ++i) {
      // One number of slack allows for times that fall between two clip pictures, such as 52.5 for
      // picture 1.
      QVERIFY(std::abs(m_numbers[i] - ClipNumberAtPicture(static_cast<int>(i))) <= 1);
      // Strictly rising numbers mean no two pictures share one, so Shown can tell the index from
      // the number alone.
      QVERIFY(i == 0 || m_numbers[i] > m_numbers[i - 1]);
    }
  }

  // Also runs after a failed test, where the viewer would otherwise stay open and upset the next
  // ViewerCount.
  void cleanup() { qDeleteAll(Viewers()); }

  void ShowsTheFileAndZooms() {
    QrfViewer* viewer = Open();
    QVERIFY(viewer);
    QCOMPARE(Child<QLabel>(viewer, "info")->text(),
             QString::fromUtf8("85 \u00d7 64, 10 pictures a second, 22050 Hz stereo IMA ADPCM"));
    QCOMPARE(Child<QLabel>(viewer, "time")->text(), QString("0:00 / 0:03"));
    QCOMPARE(Shown(viewer), 0);
    // Entry 0 of the box is zoom 1, hence the minus one. Going from 3 down to 1 also checks that
    // the label shrinks again, from 255 by 192 to 85 by 64.
    for (int zoom = 3; zoom >= 1; --zoom) {
      Child<QComboBox>(viewer, "zoom")->setCurrentIndex(zoom - 1);
      QCOMPARE(Child<QLabel>(viewer, "picture")->size(), QSize(85 * zoom, 64 * zoom));
      QCOMPARE(Child<QLabel>(viewer, "picture")->pixmap().size(), QSize(85 * zoom, 64 * zoom));
    }
  }

  // The picture is the last one already due, never the nearest: 1 s plus 0.45 s is 14.5 pictures
  // in and shows 14. The time label cuts to whole seconds in the same way, so 2.9 s reads 0:02.
  void ThePictureFollowsTheClockAfterASeek() {
    struct Case {
      int second;           // where the slider is put
      std::int64_t played;  // then how far the clock moves on
      int picture;          // the picture then shown
      const char* time;
    };
    const Case cases[] = {
        {1, 0, 10, "0:01 / 0:03"},
        {2, kSecond / 10, 21, "0:02 / 0:03"},
        {1, kSecond * 45 / 100, 14, "0:01 / 0:03"},
        {0, kSecond * 29 / 10, 29, "0:02 / 0:03"},
        {1, kSecond * 95 / 100, 19, "0:01 / 0:03"},
    };
    HandClock* clock = nullptr;
    QrfViewer* viewer = Open(&clock);
    QVERIFY(viewer);
    auto* slider = Child<QSlider>(viewer, "position");
    // The slider counts the seconds that can be jumped to, 0, 1 and 2; the end at 3 s is not one
    // of them.
    QCOMPARE(slider->maximum(), 2);
    for (const Case& c : cases) {
      const QByteArray what = QByteArray::number(c.second) + " s + " + QByteArray::number(c.played);
      // QSlider signals only a changed value, so each case must start at another second than the
      // last one ended on. The fourth case leaves the slider at 2, for example, and the fifth sets
      // 1. Keep this in mind when adding or reordering cases.
      slider->setValue(c.second);
      // Every second starts a record.
      QVERIFY2(clock->position == c.second * kSecond, what);
      QVERIFY2(Shown(viewer) == c.second * kFramesPerSecond, what);
      clock->position += c.played;
      viewer->ShowClockPosition();
      QVERIFY2(Shown(viewer) == c.picture, what);
      QVERIFY2(slider->value() == static_cast<int>(clock->position / kSecond), what);
      QVERIFY2(Child<QLabel>(viewer, "time")->text() == c.time, what);
    }
  }

  void PlaysUntilTheEnd() {
    HandClock* clock = nullptr;
    QrfViewer* viewer = Open(&clock);
    QVERIFY(viewer);
    auto* button = Child<QPushButton>(viewer, "playPause");
    button->click();
    QVERIFY(clock->playing);
    QCOMPARE(button->text(), QString("Pause"));
    // The end of the file, one picture's length past the start of picture 29 at 2.9 s. There is no
    // picture 30, so the last one stays while playing stops.
    clock->position = 3 * kSecond;
    viewer->ShowClockPosition();
    QVERIFY(!clock->playing);
    QCOMPARE(button->text(), QString("Play"));
    QCOMPARE(Shown(viewer), 29);
    button->click();  // plays again from the start
    QVERIFY(clock->playing);
    QCOMPARE(clock->position, std::int64_t{0});
  }

  // A player's keys, wherever the focus is in the viewer.
  void KeysPlayStepAndClose() {
    HandClock* clock = nullptr;
    // Escape destroys the viewer, and the QPointer turns null when it does.
    QPointer<QrfViewer> viewer = Open(&clock);
    QVERIFY(viewer);
    viewer->show();
    // Qt directs focus and window shortcuts to the active window, so the keys wait until this one
    // is active.
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    auto* slider = Child<QSlider>(viewer, "position");
    QTest::keyClick(viewer, Qt::Key_Space);
    QVERIFY(clock->playing);
    QTest::keyClick(viewer, Qt::Key_Space);
    QVERIFY(!clock->playing);
    QTest::keyClick(viewer, Qt::Key_Right);
    QTest::keyClick(viewer, Qt::Key_Right);
    QCOMPARE(slider->value(), 2);
    QCOMPARE(clock->position, 2 * kSecond);
    QTest::keyClick(viewer, Qt::Key_Right);  // the last second stays
    QCOMPARE(slider->value(), 2);
    QTest::keyClick(viewer, Qt::Key_Left);
    QCOMPARE(clock->position, kSecond);
    QTest::keyClick(viewer, Qt::Key_Escape);
    // Polls with the event loop running, since the window may be destroyed only after the key
    // press has been handled.
    QTRY_VERIFY(viewer.isNull());
  }

  // While playing, the viewer wakes when the next picture is due by the
  // clock, and not before; paused or at the end, it sleeps.
  void TheNextPictureWakesTheViewer() {
    struct Case {
      std::int64_t position;
      int shown;
      int wait;  // milliseconds; 0: no wake set
    };
    const Case cases[] = {
        {0, 0, 100},
        {kSecond * 45 / 100, 4, 50},
        {kSecond * 1234 / 10000, 1, 77},  // 76.6 ms, rounded up
        {kSecond * 29 / 10, 29, 100},     // the last picture: woken at the end
        {3 * kSecond, 29, 0},             // the end stops playing
    };
    HandClock* clock = nullptr;
    QrfViewer* viewer = Open(&clock);
    QVERIFY(viewer);
    auto* timer = viewer->findChild<QTimer*>(QStringLiteral("nextPicture"));
    QVERIFY(timer);
    QVERIFY(!timer->isActive());
    // Playing has to start before the loop, since a paused viewer sets no wake.
    Child<QPushButton>(viewer, "playPause")->click();
    QVERIFY(timer->isSingleShot());
    for (const Case& c : cases) {
      const QByteArray what = QByteArray::number(static_cast<qlonglong>(c.position));
      clock->position = c.position;
      viewer->ShowClockPosition();
      QVERIFY2(Shown(viewer) == c.shown, what);
      QVERIFY2(timer->isActive() == (c.wait > 0), what);
      if (c.wait > 0) {
        QVERIFY2(timer->interval() == c.wait, what);
      }
    }
    Child<QPushButton>(viewer, "playPause")->click();  // plays again from the start
    QCOMPARE(timer->interval(), 100);
    Child<QPushButton>(viewer, "playPause")->click();
    QVERIFY(!timer->isActive());
  }

  // The same file gives back the same viewer, even when its path is spelled with an extra "./".
  // Once that viewer is deleted, opening makes a new one, so the match must not outlive the
  // window.
  void ASecondOpenRaisesTheFirst() {
    QPointer<QrfViewer> first = Open();
    QVERIFY(first);
    QCOMPARE(Open(), first.data());
    QCOMPARE(OpenQrfViewer(QFileInfo(m_path).dir().filePath("./conversion_10s.QRF"), {}, nullptr),
             first.data());
    delete first;
    QPointer<QrfViewer> second = Open();
    QVERIFY(second);
    QCOMPARE(ViewerCount(), 1);
  }

  // A double-click on a finished row opens what it wrote, whatever row was
  // selected before, though its first click shows the row's source again.
  void AFinishedRowOpensWhatItWrote() {
    DialogFixture f;
    f.settings->SetOutputFolder(m_folder.path());
    const QString source = QStringLiteral(QRF_TEST_MEDIA "/conversion_10s.avi");
    f.AddRows({source, QStringLiteral(QRF_TEST_MEDIA "/clip.mp4")});
    // Leaves row 1 out of the conversion, so there is one finished row and one that has written
    // nothing.
    f.Check(1, false);
    f.Convert();
    f.Post(WM_TRANSCODE_PROGRESS, 100);
    QCOMPARE(f.Text(0, kColumnStatus), QString::fromLatin1(kStatusFinish));
    f.dialog->show();
    f.Pump();
    // Clicks in the size column because the check box belongs to the file column, and a click
    // there could change the check mark.
    const auto doubleClick = [&f](int row) {
      CSkinListCtrl& list = f.List();
      const QPoint at = list.visualRect(list.model()->index(row, kColumnSize)).center();
      QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
      f.Pump();
    };

    // The unfinished row opens no viewer, and it takes the focus, so the next double-click starts
    // from another row.
    doubleClick(1);
    QCOMPARE(f.List().GetFocusedItem(), 1);
    QCOMPARE(ViewerCount(), 0);
    doubleClick(0);
    // The last opening is the one the click made to show the source; it has no destination, unlike
    // one made for converting.
    QCOMPARE(f.library.opened.back().source, source);
    QVERIFY(f.library.opened.back().destination.isEmpty());
    QCOMPARE(ViewerCount(), 1);
    QrfViewer* viewer = Viewers().constFirst();
    QCOMPARE(viewer->Path(), m_path);
    QCOMPARE(viewer->parentWidget(), f.dialog.get());
    // In the skin's list colours.
    QCOMPARE(viewer->palette().color(QPalette::Base), f.List().palette().color(QPalette::Base));
    QCOMPARE(viewer->palette().color(QPalette::Text), f.List().palette().color(QPalette::Text));
    delete viewer;
  }

  // Without an audio device the time passing is the clock; paused, it
  // stays where it was put.
  void TheElapsedClockHoldsStillWhilePaused() {
    ElapsedClock clock;
    QVERIFY(!clock.Playing());
    clock.Seek(2 * kSecond);
    QCOMPARE(clock.Position(), 2 * kSecond);
    clock.SetPlaying(true);
    QVERIFY(clock.Playing());
    // Time passes between the calls while playing, so only a lower bound holds; once paused, two
    // readings must agree exactly.
    QVERIFY(clock.Position() >= 2 * kSecond);
    clock.SetPlaying(false);
    const std::int64_t paused = clock.Position();
    QVERIFY(paused >= 2 * kSecond);
    QCOMPARE(clock.Position(), paused);
    clock.Seek(kSecond);
    QCOMPARE(clock.Position(), kSecond);
  }

  // The device's reports drive the pictures while sound is left; after the
  // last of it has played, the time passing takes over.
  void TheSoundPositionRunsOnPastTheSoundsEnd() {
    // One SoundPosition takes all the steps in order, so each result also rests on the calls
    // before it. Once the sound is done and heard stops growing at 150,000, the time since then is
    // added: at 910,000 that is 500,000 after 410,000, which gives 650,000.
    struct Step {
      std::int64_t heard;
      bool soundDone;
      std::int64_t now;
      std::int64_t position;
    };
    const Step steps[] = {
        {0, false, 0, 0},
        {40'000, false, 40'000, 40'000},
        {40'000, false, 300'000, 40'000},  // an underrun holds the pictures
        {90'000, false, 350'000, 90'000},
        {120'000, true, 380'000, 120'000},  // the buffered end still playing
        {150'000, true, 410'000, 150'000},
        {150'000, true, 410'000, 150'000},
        {150'000, true, 910'000, 650'000},  // played out: time runs on
        {150'000, true, 1'410'000, 1'150'000},
    };
    SoundPosition sound;
    for (const Step& step : steps) {
      QCOMPARE(sound.At(step.heard, step.soundDone, step.now), step.position);
    }
  }

  void ADamagedFileGivesTheReadersError() {
    const QString notQrf = m_folder.filePath("notes.QRF");
    const QString cut = m_folder.filePath("cut.QRF");
    QFile text(notQrf);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not pictures\n");
    // Closing writes out what is still buffered, before the reader opens the file by its path.
    text.close();
    QFile whole(m_path);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QFile part(cut);
    QVERIFY(part.open(QIODevice::WriteOnly));
    part.write(whole.read(whole.size() - 100));
    part.close();

    for (const QString& path : {notQrf, cut, m_folder.filePath("missing.QRF")}) {
      const qrf::QrfReader reader(path.toStdString());
      QVERIFY(!reader.Fault().empty());
      QString shown;
      // The message box blocks OpenQrfViewer in an event loop of its own. The timer is therefore
      // set beforehand and fires inside that loop, where it copies the text and closes the box;
      // without it the test would hang.
      QTimer::singleShot(0, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          shown = box->text();
          box->accept();
        }
      });
      QVERIFY(!OpenQrfViewer(path, {}, nullptr, HandClockMaker(nullptr)));
      QCOMPARE(
          shown,
          QString("%1 cannot be played: %2.").arg(path, QString::fromStdString(reader.Fault())));
      QCOMPARE(ViewerCount(), 0);
    }
  }

 private:
  // The returned unique_ptr hands the clock over, while made receives a plain pointer that is good
  // only as long as the clock lives. A null made is allowed for tests that don't touch the clock.
  static PlaybackClockMaker HandClockMaker(HandClock** made) {
    return [made](const qrf::QrfReader&) {
      auto clock = std::make_unique<HandClock>();
      if (made) *made = clock.get();
      return clock;
    };
  }

  QrfViewer* Open(HandClock** clock = nullptr) const {
    return OpenQrfViewer(m_path, {}, nullptr, HandClockMaker(clock));
  }

  // Gives null when no child has both this name and this type. The name is the object name, so
  // renaming a control in the viewer breaks the tests that use it.
  template <typename T>
  static T* Child(QrfViewer* viewer, const char* name) {
    return viewer->findChild<T*>(QString::fromLatin1(name));
  }

  // A viewer with a parent is still a window of its own and is found too, as in the test that
  // opens one from the dialog.
  static QList<QrfViewer*> Viewers() {
    QList<QrfViewer*> viewers;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* viewer = qobject_cast<QrfViewer*>(window)) viewers.append(viewer);
    }
    return viewers;
  }
  static int ViewerCount() { return static_cast<int>(Viewers().size()); }

  // Which of the file's pictures the viewer shows.
  int Shown(QrfViewer* viewer) const {
    const auto at = std::find(m_numbers.begin(), m_numbers.end(),
                              NumberOf(Child<QLabel>(viewer, "picture")->pixmap().toImage()));
    return at == m_numbers.end() ? -1 : static_cast<int>(at - m_numbers.begin());
  }

  QTemporaryDir m_folder;
  QString m_path;
  std::vector<int> m_numbers;  // the number each picture of m_path shows
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(QrfViewerTest)
#include "qrf_viewer_test.moc"
