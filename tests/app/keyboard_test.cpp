#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QTest>

#include "control_ids.h"
#include "skin/skin_state.h"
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
    QCOMPARE(f.List().GetItemCount(), 2);
    QCOMPARE(f.Text(0, 0), QString("/clips/a.avi"));
    QCOMPARE(f.Text(1, 0), QString("/clips/c.avi"));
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
