#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include "skin/skin_button.h"
#include "skin/skin_state.h"
#include "skin/skin_toggle_button.h"
#include "support/skin_fixture.h"

namespace {

const QColor kNormal(10, 100, 10);
const QColor kDisabled(100, 100, 100);
const QColor kFocused(10, 10, 200);
const QColor kPressed(200, 10, 10);

// Takes the key presses its children pass on.
class KeyRecorder : public QWidget {
 public:
  std::vector<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

void Press(QWidget& widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &release);
}

}  // namespace

class ButtonsTest : public QObject {
  Q_OBJECT
 private slots:
  void PushButtonShowsTheImageOfItsState_data() {
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("withFocusImage");
    QTest::addColumn<QColor>("shown");
    QTest::newRow("normal") << false << false << true << true << kNormal;
    QTest::newRow("pressed wins over focus") << true << true << true << true << kPressed;
    QTest::newRow("focused") << false << true << true << true << kFocused;
    QTest::newRow("focused without its image") << false << true << true << false << kNormal;
    QTest::newRow("disabled") << false << false << false << true << kDisabled;
  }
  void PushButtonShowsTheImageOfItsState() {
    QFETCH(bool, pressed);
    QFETCH(bool, focused);
    QFETCH(bool, enabled);
    QFETCH(bool, withFocusImage);
    QFETCH(QColor, shown);
    SkinFixture skin;
    skin.Put("b_N.bmp", Solid(30, 12, kNormal));
    skin.Put("b_D.bmp", Solid(30, 12, kDisabled));
    skin.Put("b_F.bmp", Solid(30, 12, kFocused));
    skin.Put("b_P.bmp", Solid(30, 12, kPressed));
    QWidget window;
    CSkinButton button(QStringLiteral("B"), &window);
    button.LoadBitmaps("b_N.bmp", "b_D.bmp", withFocusImage ? "b_F.bmp" : "", "b_P.bmp");
    QCOMPARE(button.size(), QSize(30, 12));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // A shown window hands its first button the focus; take it back.
    focused ? button.setFocus() : button.clearFocus();
    button.setDown(pressed);
    button.setEnabled(enabled);
    QCOMPARE(Rendered(button).pixelColor(15, 6), shown);
  }

  void PushButtonWithoutNormalImageIsHiddenAndDisabled() {
    SkinFixture skin;
    skin.Put("b_D.bmp", Solid(30, 12, kDisabled));
    QWidget window;
    CSkinButton button(QStringLiteral("B"), &window);
    button.LoadBitmaps("b_N.bmp", "b_D.bmp", "", "");
    QVERIFY(button.isHidden());
    QVERIFY(!button.isEnabled());
    QCOMPARE(button.StateImage(), nullptr);
    // A later skin that has it brings the button back.
    skin.Put("b_N.bmp", Solid(30, 12, kNormal));
    button.LoadBitmapSet("b");
    QVERIFY(!button.isHidden());
    QVERIFY(button.isEnabled());
  }

  void PushButtonStateWithoutImageKeepsTheLastLook() {
    SkinFixture skin;
    skin.Put("b_N.bmp", Solid(30, 12, kNormal));
    QWidget window;
    CSkinButton button(QStringLiteral("B"), &window);
    button.LoadBitmaps("b_N.bmp", "", "", "");
    QCOMPARE(Rendered(button).pixelColor(15, 6), kNormal);
    button.setDown(true);
    QCOMPARE(button.StateImage(), nullptr);
    QCOMPARE(Rendered(button).pixelColor(15, 6), kNormal);
  }

  void SpaceAndEnterClickOnceOtherKeysGoToTheWindow() {
    SkinFixture skin;
    skin.Put("b_N.bmp", Solid(30, 12, kNormal));
    KeyRecorder window;
    CSkinButton button(QStringLiteral("B"), &window);
    button.LoadBitmaps("b_N.bmp", "", "", "");
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
      Press(button, key);
      QCOMPARE(clicks.count(), 1);
      clicks.clear();
    }
    QVERIFY(window.keys.empty());
    Press(button, Qt::Key_A);
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(window.keys, std::vector<int>{Qt::Key_A});
  }

  void ToggleButtonShowsTheImageOfItsState_data() {
    QTest::addColumn<int>("checked");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("shown");
    QTest::newRow("checked, focused") << 1 << true << true << "CF";
    QTest::newRow("checked") << 1 << false << true << "C";
    QTest::newRow("checked, disabled") << 1 << false << false << "CD";
    QTest::newRow("unchecked, focused") << 0 << true << true << "NF";
    QTest::newRow("unchecked") << 0 << false << true << "N";
    QTest::newRow("unchecked, disabled") << 0 << false << false << "ND";
  }
  void ToggleButtonShowsTheImageOfItsState() {
    QFETCH(int, checked);
    QFETCH(bool, focused);
    QFETCH(bool, enabled);
    QFETCH(QString, shown);
    SkinFixture skin;
    const QStringList suffixes = {"N", "NF", "C", "CF", "ND", "CD"};
    for (int i = 0; i < suffixes.size(); ++i) {
      skin.Put("t_" + suffixes[i] + ".bmp", Solid(20, 10, QColor(10 + 40 * i, 20, 30)));
    }
    QWidget window;
    CSkinToggleButton button(QStringLiteral("T"), &window);
    button.LoadBitmapSet("t", true);
    QCOMPARE(button.size(), QSize(20, 10));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    button.SetCheck(checked);
    // A disabled widget never holds the focus, so "focused" rows are enabled.
    focused ? button.setFocus() : button.clearFocus();
    button.setEnabled(enabled);
    QCOMPARE(Rendered(button).pixelColor(10, 5),
             QColor(10 + 40 * static_cast<int>(suffixes.indexOf(shown)), 20, 30));
  }

  void ToggleCheckTakesOnlyOne() {
    CSkinToggleButton button(QStringLiteral("T"));
    for (const auto& [value, stored] :
         {std::pair{1, 1}, std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, 0}}) {
      button.SetCheck(value);
      QCOMPARE(button.GetCheck(), stored);
    }
  }

  void KeyColourIsLeftOut() {
    SkinFixture skin;
    QImage picture = Solid(20, 10, Qt::magenta);
    picture.setPixelColor(5, 5, Qt::yellow);
    skin.Put("b_N.bmp", picture);
    CurrentSkin().transparent = 0xFF00FF;
    QWidget window;
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::cyan));
    CSkinButton button(QStringLiteral("B"), &window);
    button.LoadBitmaps("b_N.bmp", "", "", "");
    const QImage shown = Rendered(window);
    QCOMPARE(shown.pixelColor(5, 5), QColor(Qt::yellow));
    QCOMPARE(shown.pixelColor(6, 5), QColor(Qt::cyan));
  }
};

QTEST_MAIN(ButtonsTest)
#include "buttons_test.moc"
