/*
 * Drives the whole main window over made-up skins to check how a skin is chosen, laid out,
 * switched and saved. A test writes skin folders with PutSkin, then makes a Window, which writes
 * config.ini and builds the settings and the dialog on it; so the folders must be there first. The
 * result is read back from the widgets, from the files and from CurrentSkin(), which is shared by
 * the whole process. Some tests call the reading functions directly, without a window.
 */
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "control_ids.h"
#include "main_dialog.h"
#include "platform/profile.h"
#include "program_settings.h"
#include "skin/skin_button.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_settings.h"
#include "skin/skin_state.h"
#include "support/fake_library.h"
#include "support/skin_fixture.h"

namespace {

// The window over a config.ini of the test's own (none when text is null)
// and the skins of the fixture.
struct Window {
  explicit Window(const SkinFixture& skins, const char* config) {
    const QString configPath = skins.Root() + "/config.ini";
    if (config != nullptr) {
      // The block closes the file, and so writes it out, before ProgramSettings is made.
      QFile file(configPath);
      if (file.open(QIODevice::WriteOnly)) file.write(config);
    }
    settings = std::make_unique<ProgramSettings>(configPath.toStdString());
    // CurrentSkin() outlives a test. A name left from the one before would hide that no skin was
    // chosen.
    CurrentSkin().name.clear();
    dialog = std::make_unique<CMainDialog>(*settings, library);
    Pump();
  }
  // Several rounds, since handling one posted event may post another; processEvents() then takes
  // the rest, timers and window system included.
  static void Pump() {
    for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  std::string Config(const char* section, const char* key) const {
    return platform::ReadProfileString(settings->ConfigPath(), section, key, "(none)", 300);
  }
  // The Skin menu's item for the skin of that index, found by its command id.
  QAction* SkinAction(int index) const {
    for (QAction* action : dialog->findChildren<QAction*>()) {
      if (action->data() == QVariant(ids::kSkin1 + index)) return action;
    }
    return nullptr;
  }
  bool InSkinMenu(int index) const {
    // An item without a skin still exists as a child of its menu and is merely left out of the
    // menu's list, so being a child proves nothing. The index must have an action, as the result
    // is used unchecked.
    QAction* action = SkinAction(index);
    return qobject_cast<QMenu*>(action->parent())->actions().contains(action);
  }
  CSkinButton* Button(const char* name) const {
    return dialog->findChild<CSkinButton*>(QString::fromLatin1(name));
  }
  QMenuBar* MenuBar() const { return dialog->findChild<QMenuBar*>(); }
  QSize Client() const { return Button("m_btnAddItem")->parentWidget()->size(); }

  std::unique_ptr<ProgramSettings> settings;
  FakeLibraryCalls library;
  // Declared last, so it is destroyed first: it was built on the settings and library above.
  std::unique_ptr<CMainDialog> dialog;
};

// Skins named A and B (folders of a fixture made for A).
void PutSkin(const SkinFixture& fixture, const QString& name, QSize client, const char* ini) {
  const QString folder = fixture.Root() + "/skin/" + name + "/";
  QDir().mkpath(folder);
  // The window takes its client size from this picture. save() makes no folders, hence mkpath()
  // before it.
  Indexed(client.width(), client.height(), 1).save(folder + "OutLine.bmp", "BMP");
  Solid(40, 20, Qt::darkGreen).save(folder + "Add_N.bmp", "BMP");
  QFile file(folder + "skin.ini");
  if (file.open(QIODevice::WriteOnly)) file.write(ini);
}

// A is chosen at the start and B is there to switch to; the third skin has a check value but no
// name, so it stays out of the menu.
const char* const kTwoSkins =
    "[Saved Directory]\nDir=/saved/\n"
    "[Skin Define]\nSkin1=A\nSkin2=B\n"
    "[Skin Check]\nSkin1=Selected\nSkin2=Unselected\nSkin3=Unselected\n";

}  // namespace

class SkinChoiceTest : public QObject {
  Q_OBJECT
 private slots:
  void WithoutConfigTheDefaultSkinIsChosen() {
    SkinFixture skins(QStringLiteral("Default"));
    PutSkin(skins, "Default", QSize(320, 240), "");
    Window w(skins, nullptr);
    QCOMPARE(CurrentSkin().name, QString("Default"));
    QCOMPARE(w.SkinAction(0)->text(), QString("Default"));
    QVERIFY(w.SkinAction(0)->isChecked());
    QVERIFY(w.InSkinMenu(0));
    QVERIFY(!w.InSkinMenu(1));
    QVERIFY(!w.InSkinMenu(2));
    QCOMPARE(w.Client(), QSize(320, 240));
    QVERIFY(!w.Button("m_btnAddItem")->isHidden());
    // No skin.ini: shaped, menu bar hidden.
    QVERIFY(!CurrentSkin().showMenuBar);
    QVERIFY(w.MenuBar()->isHidden());
  }

  void SelectedIsReadWithoutRegardToCase_data() {
    QTest::addColumn<QString>("checks");
    QTest::addColumn<int>("chosen");
    // Nothing written counts as the first skin, but a written value other than Selected does not
    // fall back to it: Skin1=yes gives -1, none.
    QTest::newRow("nothing written") << "" << 0;
    QTest::newRow("second in capitals") << "Skin1=unselected\nSkin2=SELECTED\n" << 1;
    QTest::newRow("third") << "Skin1=Unselected\nSkin2=Unselected\nSkin3=selected\n" << 2;
    QTest::newRow("first match wins") << "Skin1=Unselected\nSkin2=Selected\nSkin3=Selected\n" << 1;
    QTest::newRow("all unselected") << "Skin1=Unselected\nSkin2=Unselected\nSkin3=Unselected\n"
                                    << -1;
    QTest::newRow("anything else") << "Skin1=yes\n" << -1;
  }
  void SelectedIsReadWithoutRegardToCase() {
    QFETCH(QString, checks);
    QFETCH(int, chosen);
    SkinFixture skins;
    const std::string config = (skins.Root() + "/config.ini").toStdString();
    QFile file(QString::fromStdString(config));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(("[Skin Check]\n" + checks).toUtf8());
    // The text may still sit in QFile's buffer; closing writes it before ReadSelectedSkin opens
    // the file itself.
    file.close();
    QCOMPARE(ReadSelectedSkin(config), chosen);
  }

  void NoSelectedSkinKeepsTheNameEmpty() {
    SkinFixture skins;
    Window w(skins, "[Skin Check]\nSkin1=Unselected\n");
    QVERIFY(CurrentSkin().name.isEmpty());
    // The double slash is where the skin's folder name would be.
    QCOMPARE(QString::fromStdString(CurrentSkin().iniPath), skins.Root() + "/skin//skin.ini");
    QCOMPARE(w.Client(), QSize(200, 200));
    QVERIFY(w.Button("m_btnAddItem")->isHidden());
    QVERIFY(!w.Button("m_btnAddItem")->isEnabled());
  }

  void ChoosingASkinWritesTheThreeKeysAndReloads() {
    SkinFixture skins(QStringLiteral("A"));
    PutSkin(skins, "A", QSize(300, 200), "[m_btnAddItem]\nposition=10, 20\n");
    PutSkin(skins, "B", QSize(320, 240),
            "[m_btnAddItem]\nposition=30, 40\n[MenuBar]\nHide=FALSE\n");
    Window w(skins, kTwoSkins);
    QCOMPARE(w.Button("m_btnAddItem")->pos(), QPoint(10, 20));
    QVERIFY(!CurrentSkin().showMenuBar);
    QVERIFY(w.InSkinMenu(1));
    QVERIFY(!w.InSkinMenu(2));

    QCOMPARE(w.settings->OutputFolder(), QString("/saved/"));
    // config.ini was written with /saved/. A switch that took the folder from there again would
    // undo this choice.
    w.settings->SetOutputFolder(QStringLiteral("/chosen/since/"));
    w.SkinAction(1)->trigger();
    // The switch may end in posted events, so these run before anything is compared.
    Window::Pump();
    // All three keys are written, so no older Selected can win over the new one in the search from
    // Skin1 up.
    QCOMPARE(w.Config("Skin Check", "Skin1"), std::string("Unselected"));
    QCOMPARE(w.Config("Skin Check", "Skin2"), std::string("Selected"));
    QCOMPARE(w.Config("Skin Check", "Skin3"), std::string("Unselected"));
    QVERIFY(!w.SkinAction(0)->isChecked());
    QVERIFY(w.SkinAction(1)->isChecked());
    QCOMPARE(CurrentSkin().name, QString("B"));
    QCOMPARE(w.Client(), QSize(320, 240));
    QCOMPARE(w.Button("m_btnAddItem")->pos(), QPoint(30, 40));
    // The new skin's menu-bar state; the folder chosen stays.
    QVERIFY(CurrentSkin().showMenuBar);
    QVERIFY(!w.MenuBar()->isHidden());
    QCOMPARE(w.settings->OutputFolder(), QString("/chosen/since/"));
  }

  void PositionsNeedTwoIntegers_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("with the blank") << "15, 25" << QPoint(15, 25);
    QTest::newRow("without the blank") << "15,25" << QPoint(15, 25);
    // Blanks are skipped before either number but not before the comma, as the next row shows.
    QTest::newRow("more blanks") << " 15,  -25" << QPoint(15, -25);
    QTest::newRow("blank before the comma") << "15 ,25" << QPoint(-1, -1);
    QTest::newRow("semicolon") << "15; 25" << QPoint(-1, -1);
    QTest::newRow("one number") << "15" << QPoint(-1, -1);
    QTest::newRow("empty") << "" << QPoint(-1, -1);
  }
  void PositionsNeedTwoIntegers() {
    QFETCH(QString, value);
    QFETCH(QPoint, position);
    const std::optional<QPoint> parsed = ParsePosition(value.toStdString());
    QCOMPARE(parsed.value_or(QPoint(-1, -1)), position);

    // The same text then goes through skin.ini and the window: what does not parse must leave the
    // button where it was.
    SkinFixture skins(QStringLiteral("A"));
    PutSkin(skins, "A", QSize(300, 200),
            ("[m_btnAddItem]\nposition=" + value + "\n").toUtf8().constData());
    Window w(skins, kTwoSkins);
    if (parsed) {
      QCOMPARE(w.Button("m_btnAddItem")->pos(), position);
    } else {
      QCOMPARE(w.Button("m_btnAddItem")->pos(), QPoint(338, 284));  // where the window puts it
    }
  }

  void MenuBarSettingRules_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("shown");
    // The menu bar is shown only on request: without the key it is hidden, FALSE and even no show
    // it, and FreeEdge support hides it whatever Hide says.
    QTest::newRow("nothing") << "" << false;
    QTest::newRow("hide true") << "[MenuBar]\nHide=true\n" << false;
    QTest::newRow("hide false") << "[MenuBar]\nHide=FALSE\n" << true;
    QTest::newRow("hide anything") << "[MenuBar]\nHide=no\n" << true;
    QTest::newRow("free edge wins") << "[FreeEdge]\nSupport=yes\n[MenuBar]\nHide=FALSE\n" << false;
    QTest::newRow("free edge no") << "[FreeEdge]\nSupport=NO\n[MenuBar]\nHide=FALSE\n" << true;
  }
  void MenuBarSettingRules() {
    QFETCH(QString, ini);
    QFETCH(bool, shown);
    SkinFixture skins;
    skins.PutText("skin.ini", ini.toUtf8().constData());
    QCOMPARE(ReadShowMenuBar(skins.SkinPath("skin.ini").toStdString()), shown);
  }

  void MenuButtonTogglesAndSettingsSaveIt() {
    SkinFixture skins(QStringLiteral("A"));
    PutSkin(skins, "A", QSize(300, 200), "[FreeEdge]\nSupport=YES\n[MenuBar]\nHide=FALSE\n");
    Window w(skins, kTwoSkins);
    QVERIFY(!CurrentSkin().showMenuBar);
    // The tip names what a click will do, not what is shown now.
    QCOMPARE(w.Button("m_btnMenuBar")->toolTip(), QString("Show menu bar"));
    // The window is cut to a shape while the menu bar is hidden; once the bar is shown the mask is
    // gone.
    QVERIFY(!w.dialog->mask().isEmpty());
    w.dialog->OnMenuBar();
    QVERIFY(CurrentSkin().showMenuBar);
    QCOMPARE(w.Button("m_btnMenuBar")->toolTip(), QString("Hide menu bar"));
    QVERIFY(w.dialog->mask().isEmpty());
    QVERIFY(!w.MenuBar()->isHidden());
    w.dialog->SaveSettings();
    QCOMPARE(platform::ReadProfileString(CurrentSkin().iniPath, "MenuBar", "Hide", "", 300),
             std::string("FALSE"));
    // FALSE is in the file by now, so reading TRUE proves that the save wrote it.
    w.dialog->OnMenuBar();
    w.dialog->SaveSettings();
    QCOMPARE(platform::ReadProfileString(CurrentSkin().iniPath, "MenuBar", "Hide", "", 300),
             std::string("TRUE"));
  }

  // Closing writes the menu-bar choice only where it changed, so a skin.ini
  // as shipped stays byte for byte as it came.
  void SettingsLeaveAnUnchangedSkinAlone() {
    SkinFixture skins(QStringLiteral("A"));
    PutSkin(skins, "A", QSize(300, 200), "; as shipped\n[MenuBar]\nHide=true\n");
    const QString ini = skins.SkinPath("skin.ini");
    const auto bytes = [&ini] {
      QFile file(ini);
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray shipped = bytes();
    Window w(skins, kTwoSkins);
    w.dialog->SaveSettings();
    // Two presses end at the state in the file, so the second save has nothing to write either. A
    // rewrite would show: it puts TRUE in capitals where the file has true.
    w.dialog->OnMenuBar();
    w.dialog->OnMenuBar();
    w.dialog->SaveSettings();
    QCOMPARE(bytes(), shipped);
  }

  // A skin installed where it cannot be written, as under /usr, keeps its
  // own choice; the user's stands while the program runs, and closing
  // keeps everything else.
  void UnwritableSkinCostsNothingElse() {
    SkinFixture skins(QStringLiteral("A"));
    PutSkin(skins, "A", QSize(300, 200), "");
    Window w(skins, kTwoSkins);
    // Not even root may create a file here.
    const std::string unwritable = "/proc/self/skin.ini";
    QVERIFY(!SaveShowMenuBar(unwritable, true));
    QVERIFY(SaveShowMenuBar(unwritable, false));  // no change, nothing to write
    // Changed once the window stands, so the skin loads as usual and just the save meets the path.
    CurrentSkin().iniPath = unwritable;
    w.dialog->OnMenuBar();
    w.dialog->move(40, 30);
    w.dialog->SaveSettings();
    QVERIFY(CurrentSkin().showMenuBar);
    QVERIFY(!w.MenuBar()->isHidden());
    // The position is read back from the window, which need not be exactly where move() put it.
    // Finding it in config.ini shows that the failed write did not stop the rest of SaveSettings.
    QCOMPARE(w.Config("Last Choices", "Window Left"), std::to_string(w.dialog->pos().x()));
  }

  // The skin draws the frame: the window manager draws none, with the menu
  // bar shown or not, and treats the window as a main window of its own.
  // The fixed-size window shows no maximise button.
  void WindowIsAFramelessMainWindow() {
    SkinFixture skins(QStringLiteral("A"));
    PutSkin(skins, "A", QSize(300, 200), "[MenuBar]\nHide=TRUE\n");
    // Both buttons get a picture, so a hidden maximise button cannot be put down to a missing
    // file.
    skins.Put("max_N.bmp", Solid(20, 20, Qt::gray));
    skins.Put("min_N.bmp", Solid(20, 20, Qt::gray));
    Window w(skins, kTwoSkins);
    w.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.dialog.get()));
    for (bool menuBar : {false, true}) {
      QCOMPARE(CurrentSkin().showMenuBar, menuBar);
      QCOMPARE(w.dialog->windowType(), Qt::Window);
      QVERIFY(w.dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
      QVERIFY(w.dialog->parentWidget() == nullptr);
      QVERIFY(w.dialog->windowHandle()->transientParent() == nullptr);
      // Qt hides a window whose flags are changed, so this would catch a toggle that did so
      // without showing it again.
      QVERIFY(w.dialog->isVisible());
      QVERIFY(w.Button("m_btnMenuMax")->isHidden());
      QVERIFY(!w.Button("m_btnMenuMin")->isHidden());
      w.dialog->OnMenuBar();
    }
  }

  void WindowSurfaceTakesTheHoverLookAway() {
    SkinFixture skins(QStringLiteral("A"));
    PutSkin(skins, "A", QSize(300, 200), "[m_btnAddItem]\nposition=10, 40\n");
    skins.Put("TitleBarMid.bmp", Solid(4, 20, Qt::blue));
    // Static controls let the mouse through: over them is over the window.
    skins.Put("playback.bmp", Solid(300, 200, Qt::darkGray));
    Window w(skins, kTwoSkins);
    CMainDialog& d = *w.dialog;
    d.show();
    // A widget gets the focus only in the active window, so waiting for exposure would not do.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    CSkinButton* add = w.Button("m_btnAddItem");
    add->setFocus();
    QVERIFY(add->hasFocus());
    QWidget* surface = add->parentWidget();
    // A plain move over the surface, away from the button at (10, 40), takes the focus from it,
    // even with the picture of a static control lying there.
    QTest::mouseMove(surface, QPoint(200, 150));
    QVERIFY(!add->hasFocus());
    // The title strip shows the move cursor.
    QTest::mouseMove(surface, QPoint(200, 10));
    QCOMPARE(surface->cursor().shape(), Qt::SizeAllCursor);
  }

  void SideBarsPlaceTheFileList() {
    SkinFixture skins(QStringLiteral("A"));
    PutSkin(skins, "A", QSize(300, 200), "[m_listItems]\nposition=100, 100\n");
    skins.Put("LeftBar.bmp", Solid(6, 4, Qt::gray));
    skins.Put("RightBar.bmp", Solid(9, 4, Qt::gray));
    Window w(skins, kTwoSkins);
    const QRect list = w.dialog->findChild<CSkinListCtrl*>("m_listItems")->geometry();
    // The position in skin.ini, (100, 100), gives way to the bars: the list starts at 8, two
    // pixels past the left bar's 6.
    QCOMPARE(list.topLeft(), QPoint(8, 56));
    QCOMPARE(list.width(), 300 - 2 * 6 - 3);
  }
};

QTEST_MAIN(SkinChoiceTest)
#include "skin_choice_test.moc"
