#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "control_ids.h"
#include "support/dialog_fixture.h"

namespace {

// Answers the next message box with the given button, once it shows, and
// keeps what it asked.
struct BoxAnswer {
  bool asked = false;
  QString text;
  // The window it opened over.
  QWidget* over = nullptr;

  void Arm(QMessageBox::StandardButton button) {
    QTimer::singleShot(0, [this, button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      asked = true;
      text = box->text();
      over = box->parentWidget();
      box->button(button)->click();
    });
  }
};

// Whether the process holds the signal blocked, as /proc shows it.
bool Blocks(qint64 pid, int signal) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("SigBlk:")) {
      return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1) & 1) != 0;
    }
  }
  return false;
}

}  // namespace

class ClosingTest : public QObject {
  Q_OBJECT
 private slots:
  // The window's close and File > Exit ask before dropping a running file,
  // and only then.
  void AsksBeforeStoppingAConversion_data() {
    QTest::addColumn<bool>("exit");
    QTest::addColumn<bool>("converting");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    QTest::newRow("close, idle") << false << false << yes << false << true;
    QTest::newRow("exit, idle") << true << false << yes << false << true;
    QTest::newRow("close, converting, no") << false << true << no << true << false;
    QTest::newRow("close, converting, yes") << false << true << yes << true << true;
    QTest::newRow("exit, converting, no") << true << true << no << true << false;
    QTest::newRow("exit, converting, yes") << true << true << yes << true << true;
  }
  void AsksBeforeStoppingAConversion() {
    QFETCH(bool, exit);
    QFETCH(bool, converting);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    DialogFixture f;
    f.AddRows({"/clips/a.avi"});
    if (converting) f.Convert();
    QCOMPARE(f.dialog->Queue().IsConverting(), converting);
    f.dialog->show();
    f.Pump();

    BoxAnswer box;
    box.Arm(static_cast<QMessageBox::StandardButton>(answer));
    if (exit) {
      QAction* command = f.MenuCommand(ids::kExit);
      QVERIFY(command != nullptr);
      command->trigger();
    } else {
      f.dialog->close();
    }
    f.Pump();

    QCOMPARE(box.asked, asked);
    if (asked) {
      QCOMPARE(box.text, QString("A file is being converted. Stop it and close?"));
      QCOMPARE(box.over, f.dialog.get());
    }
    QCOMPARE(f.dialog->isVisible(), !closed);
    // Kept, the file goes on; closing the window stops it.
    if (converting && !closed) {
      QVERIFY(f.library.running);
      QVERIFY(f.dialog->Queue().IsConverting());
    }
    if (converting && closed && !exit) QVERIFY(!f.library.running);
  }

  // The window comes back where it was closed, once it is on the screen;
  // where no screen shows that place any more, in the middle of the
  // screen.
  void WindowComesBackWhereItWas_data() {
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<bool>("restored");
    QTest::newRow("on the screen") << QPoint(40, 30) << true;
    QTest::newRow("on no screen") << QPoint(-30000, -30000) << false;
  }
  void WindowComesBackWhereItWas() {
    QFETCH(QPoint, place);
    QFETCH(bool, restored);
    DialogFixture f;
    f.dialog->move(place);
    f.dialog->SaveSettings();
    CMainDialog again(*f.settings, f.library);
    again.ShowAtLastPlace();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    const QPoint middle = again.screen()->availableGeometry().center() - again.rect().center();
    QCOMPARE(again.pos(), restored ? place : middle);
  }

  // A stop from outside ends the program in order, as File > Exit does:
  // the running job stops and the process removes its temporary folder on
  // the way out, which a death by the signal would leave behind.
  void StopSignalsEndTheProgramInOrder_data() {
    QTest::addColumn<int>("stop");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
  }
  void StopSignalsEndTheProgramInOrder() {
    QFETCH(int, stop);
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.path());
    environment.insert("TMPDIR", home.path());
    // Its own copy: the one beside the program is read by tests running
    // at the same time.
    const QString config = home.filePath("config.ini");
    QVERIFY(QFile::copy(QStringLiteral(QRF_BINARY_DIR "/bin/config.ini"), config));
    QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QRF_BINARY_DIR "/bin/qrf_transcode"), {"--config", config});
    QVERIFY(program.waitForStarted());
    // Until the program blocks the stop, it would die of it; a stop that
    // comes before its loop runs finds nothing to end yet, so it is asked
    // again until it ends.
    QTRY_VERIFY_WITH_TIMEOUT(Blocks(program.processId(), stop), 20'000);
    for (int tries = 0; tries < 100 && !program.waitForFinished(200); ++tries) {
      ::kill(static_cast<pid_t>(program.processId()), stop);
    }
    QCOMPARE(program.state(), QProcess::NotRunning);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The window's place went into the copy.
    QFile written(config);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("Window Left="));
  }
};

QTEST_MAIN(ClosingTest)
#include "closing_test.moc"
