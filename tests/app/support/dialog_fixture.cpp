/*
 * Builds the main window over a config.ini in a temporary folder and works it as a user and the
 * library would. Messages are posted to the window and then pumped, so when Convert or Post
 * returns, their effects can be read. Controls are found by object name, and rows are read and
 * checked through the list's model.
 */
#include "support/dialog_fixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

#include "list_columns.h"
#include "platform/host_window.h"
#include "support/notice_recorder.h"

const char* const kTestConfig =
    "[Transcoding Option]\n"
    "Resolution=96X64,128X96,160X120,320X240\n"
    "Default Resolution=2\n"
    "Graphic Rate=5 KB/Sec,10 KB/Sec,15 KB/Sec,20 KB/Sec,25 KB/Sec,30 KB/Sec,50 KB/Sec\n"
    "Frame Rate=10 Frame/Sec,12 Frame/Sec,15 Frame/Sec,20 Frame/Sec,25 Frame/Sec\n"
    "Predefine0=Good\n"
    "Predefine1=Normal\n"
    "Predefine2=Low\n"
    "Predefine3=Custom\n"
    "Customize Define=3\n"
    "Default Predefine=1\n"
    "Predefine Compression0=5,3,2\n"
    "Predefine Sampling0=44100\n"
    "Predefine FrameRate0=3\n"
    "Predefine Channel0=2\n"
    "Predefine Compression1=4\n"
    "Predefine Sampling1=22050\n"
    "Predefine FrameRate1=2\n"
    "Predefine Channel1=2\n"
    "Predefine Compression2=4\n"
    "Predefine Sampling2=8000\n"
    "Predefine FrameRate2=0\n"
    "Predefine Channel2=1\n"
    "Predefine Compression3=6\n"
    "Predefine Sampling3=11025\n"
    "Predefine FrameRate3=4\n"
    "Predefine Channel3=1\n"
    "Conversion Ready Time=0\n";

void WriteFile(const QString& path, const char* text) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text);
}

// With a null config no file is written, so the settings start from a path where nothing exists.
// The settings are made before the window, which is built on them. The notifier is replaced before
// a test can convert anything.
DialogFixture::DialogFixture(const char* config, LibraryCalls* calls) {
  const QString configPath = folder.filePath(QStringLiteral("config.ini"));
  if (config != nullptr) WriteFile(configPath, config);
  settings = std::make_unique<ProgramSettings>(configPath.toStdString());
  dialog = std::make_unique<CMainDialog>(*settings, calls != nullptr ? *calls : library);
  dialog->Batch().SetNotifier(std::make_unique<NoticeRecorder>(notices));
}

// The window goes first, while the settings and the library it was given still exist. Pump then
// handles events that are still posted; it is static and needs no window.
DialogFixture::~DialogFixture() {
  dialog.reset();
  Pump();
}

void DialogFixture::AddRows(const QStringList& paths) { dialog->Files().AddFiles(paths); }

void DialogFixture::Convert() {
  dialog->OnConvertStop();
  Pump();
}

// Posting only queues the message, so without the Pump a test would look at the window before the
// message was handled.
void DialogFixture::Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  platform::PostHostMessage(dialog->HostWindow(), message, wParam, lParam);
  Pump();
}

void DialogFixture::Pump() {
  // A handled message may post the next one (WM_CONVERT_NEXT); Qt leaves
  // events posted during a round to the next round.
  for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents();
  // The rounds above deliver only posted events; this call also lets timers and window system
  // events through.
  QCoreApplication::processEvents();
}

// Looks at the direct items of each menu, not into submenus. An item without data reads as 0, so 0
// is no use as an id to search for.
QAction* DialogFixture::MenuCommand(int id) const {
  for (QAction* menu : dialog->findChild<QMenuBar*>()->actions()) {
    for (QAction* item : menu->menu()->actions()) {
      if (item->data().toInt() == id) return item;
    }
  }
  return nullptr;
}

// Dereferences the result of the lookup, so the list must carry exactly this object name.
CSkinListCtrl& DialogFixture::List() const { return *Control<CSkinListCtrl>("m_listItems"); }

CSkinSliderCtrl* DialogFixture::Slider() const { return Control<CSkinSliderCtrl>("m_Slider"); }

CSkinComboBox* DialogFixture::Combo(const char* name) const { return Control<CSkinComboBox>(name); }

CSkinToggleButton* DialogFixture::Toggle(const char* name) const {
  return Control<CSkinToggleButton>(name);
}

int DialogFixture::Rows() const { return List().model()->rowCount(); }

QString DialogFixture::Text(int row, int column) const {
  return List().model()->index(row, column).data().toString();
}

QString DialogFixture::Source(int row) const { return List().ToolTipAt(row, kColumnFile); }

bool DialogFixture::Checked(int row) const {
  return List().model()->index(row, kColumnFile).data(Qt::CheckStateRole) == Qt::Checked;
}

// Sets the check state through the model, the way a view does for a click on the box.
void DialogFixture::Check(int row, bool checked) {
  List().model()->setData(List().model()->index(row, kColumnFile),
                          checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void DialogFixture::Select(int row) { List().setCurrentIndex(List().model()->index(row, 0)); }
