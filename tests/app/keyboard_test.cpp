#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QTest>

#include "control_ids.h"
#include "list_columns.h"
#include "skin/skin_state.h"
#include "skin/window_message.h"
#include "support/dialog_fixture.h"

namespace {

// Shown and active, as a window must be for its keys, with its menu bar
// hidden: the keys work without it.
void ShowActive(DialogFixture& f) {
  if (CurrentSkin().showMenuBar) f.dialog->OnMenuBar();
  f.dialog->show();
  QVERIFY(QTest::qWaitForWindowActive(f.dialog.get()));
  QVERIFY(f.dialog->findChild<QMenuBar*>()->isHidden());
}

// As the user clicks it.
void ClickRow(DialogFixture& f, int row) {
  CSkinListCtrl& list = f.List();
  const QRect cell = list.visualRect(list.model()->index(row, kColumnStatus));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
  DialogFixture::Pump();
}

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT
 private slots:
  // The menu shows each item's keys beside it.
  void MenuItemsCarryTheirKeys_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("add") << ids::kFileAdd << QKeySequence(Qt::CTRL | Qt::Key_O);
    QTest::newRow("convert") << ids::kConvert << QKeySequence(Qt::CTRL | Qt::Key_Return);
    QTest::newRow("delete selected") << ids::kDeleteSelected << QKeySequence(Qt::Key_Delete);
    QTest::newRow("exit") << ids::kExit << QKeySequence(Qt::CTRL | Qt::Key_Q);
  }
  void MenuItemsCarryTheirKeys() {
    QFETCH(int, id);
    QFETCH(QKeySequence, keys);
    DialogFixture f;
    QAction* command = f.MenuCommand(id);
    QVERIFY(command != nullptr);
    QCOMPARE(command->shortcut(), keys);
    QVERIFY(f.dialog->actions().contains(command));
  }

  // Delete takes the highlighted rows, whatever their check marks.
  void DeleteRemovesTheSelectedRows() {
    DialogFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi", "/clips/c.avi"});
    f.Check(2, false);
    ShowActive(f);
    f.Select(1);
    f.List().setFocus();
    QTest::keyClick(&f.List(), Qt::Key_Delete);
    QCOMPARE(f.Rows(), 2);
    QCOMPARE(f.Source(0), QString("/clips/a.avi"));
    QCOMPARE(f.Source(1), QString("/clips/c.avi"));
  }

  // A highlighted row deleted by key is gone from the batch too: only the
  // rows left are converted, each shows what its own file came to, and
  // clicking a finished row leaves that in view.
  void DeletedRowIsNotConverted() {
    DialogFixture f;
    f.settings->SetOutputFolder(f.folder.path());
    f.AddRows({"/clips/a.avi", "/clips/b.avi", "/clips/c.avi"});
    ShowActive(f);
    ClickRow(f, 1);
    QTest::keyClick(&f.List(), Qt::Key_Delete);
    QTest::keyClick(&f.List(), Qt::Key_Return, Qt::ControlModifier);
    DialogFixture::Pump();
    // Each job writes a file of its own size: 1 KB, then 2 KB.
    for (int kilobytes = 1; kilobytes <= 3 && f.dialog->Queue().IsConverting(); ++kilobytes) {
      WriteFile(f.library.opened.back().destination, QByteArray(kilobytes * 1024, 'x').constData());
      f.Post(WM_TRANSCODE_PROGRESS, 100);
    }
    QStringList converted;
    for (const auto& opened : f.library.opened) {
      if (!opened.destination.isEmpty()) converted << opened.source;
    }
    QCOMPARE(converted, QStringList({"/clips/a.avi", "/clips/c.avi"}));
    QCOMPARE(f.library.jobs.size(), std::size_t{2});
    QCOMPARE(f.Rows(), 2);
    const struct {
      const char* source;
      const char* written;
      const char* kilobytes;
    } rows[] = {{"/clips/a.avi", "a.QRF", "1"}, {"/clips/c.avi", "c.QRF", "2"}};
    for (int row = 0; row < 2; ++row) {
      QCOMPARE(f.Source(row), QString(rows[row].source));
      QCOMPARE(f.Text(row, kColumnSize), QString(rows[row].kilobytes));
      QCOMPARE(f.List().ToolTipAt(row, kColumnSize), f.folder.filePath(rows[row].written));
      QCOMPARE(f.Text(row, kColumnStatus), QString("Finish"));
    }
    QCOMPARE(f.notices, QStringList{"Conversion finished: 2 converted, 0 failed"});
    for (int row : {1, 0}) {
      ClickRow(f, row);
      QCOMPARE(f.List().GetFocusedItem(), row);
      QCOMPARE(f.Text(0, kColumnStatus), QString("Finish"));
      QCOMPARE(f.Text(1, kColumnStatus), QString("Finish"));
    }
  }

  // Return alone never acts, as it never closed the window.
  void CtrlReturnConverts_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("converting");
    QTest::newRow("Ctrl+Return") << int{Qt::ControlModifier} << true;
    QTest::newRow("Return") << int{Qt::NoModifier} << false;
  }
  void CtrlReturnConverts() {
    QFETCH(int, modifiers);
    QFETCH(bool, converting);
    DialogFixture f;
    f.AddRows({"/clips/a.avi"});
    ShowActive(f);
    f.List().setFocus();
    QTest::keyClick(&f.List(), Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
    DialogFixture::Pump();
    QCOMPARE(f.dialog->Queue().IsConverting(), converting);
    QVERIFY(f.dialog->isVisible());
  }

  void CtrlQQuits() {
    DialogFixture f;
    ShowActive(f);
    QTest::keyClick(f.dialog.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!f.dialog->isVisible());
  }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
