#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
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

  void Arm(QMessageBox::StandardButton button) {
    QTimer::singleShot(0, [this, button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      asked = true;
      text = box->text();
      box->button(button)->click();
    });
  }
};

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
    if (asked) QCOMPARE(box.text, QString("A file is being converted. Stop it and close?"));
    QCOMPARE(f.dialog->isVisible(), !closed);
    // Kept, the file goes on; closing the window stops it.
    if (converting && !closed) {
      QVERIFY(f.library.running);
      QVERIFY(f.dialog->Queue().IsConverting());
    }
    if (converting && closed && !exit) QVERIFY(!f.library.running);
  }
};

QTEST_MAIN(ClosingTest)
#include "closing_test.moc"
