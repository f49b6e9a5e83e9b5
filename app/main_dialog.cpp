#include "main_dialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QVBoxLayout>

#include <algorithm>

#include "about_dialog.h"
#include "control_ids.h"
#include "destination_name.h"
#include "host_message_event.h"
#include "library_calls.h"
#include "platform/bitmap.h"
#include "platform/profile.h"
#include "preview_surface.h"
#include "program_globals.h"
#include "skin/skin_button.h"
#include "skin/skin_combo_box.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_progress.h"
#include "skin/skin_settings.h"
#include "skin/skin_slider_ctrl.h"
#include "skin/skin_state.h"
#include "skin/skin_static.h"
#include "skin/skin_toggle_button.h"
#include "skin/window_message.h"

namespace {

// 391 x 330 dialog units of an 8-point dialog font.
constexpr int kClientWidth = 586;
constexpr int kClientHeight = 536;

}  // namespace

CMainDialog::CMainDialog(LibraryCalls& library, QWidget* parent)
    : QDialog(parent), m_library(library) {
  setWindowTitle(QStringLiteral("QRF Transcoder"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_DeleteOnClose, false);

  m_client = new QWidget(this);
  m_client->setFixedSize(kClientWidth, kClientHeight);
  // Mouse moves over the window's own surface take the hover look away
  // from the buttons and drag by the title strip.
  m_client->setMouseTracking(true);
  CreateControls();
  CreateMenus();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(m_menuBar);
  layout->addWidget(m_client);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  PlaceControls();
  ConnectControls();

  m_hostWindow = platform::RegisterHostWindow([this](const platform::HostMessage& message) {
    QCoreApplication::postEvent(this, new HostMessageEvent(message));
  });
  qApp->installEventFilter(this);

  ReloadSkin();

  m_listItems->InsertColumn(0, QStringLiteral("Files"), 250);
  // 50 pixels hold a time in an 8-point font; a larger one needs more.
  const int timeWidth = std::max(50, m_listItems->fontMetrics().horizontalAdvance("0:00:00") + 14);
  m_listItems->InsertColumn(1, QStringLiteral("Start"), timeWidth);
  m_listItems->InsertColumn(2, QStringLiteral("End"), timeWidth);
  m_listItems->InsertColumn(3, QStringLiteral("Size(KB)"), 80);
  m_listItems->InsertColumn(4, QStringLiteral("Status"), 250);
  InitOptionControls();
  ReadMenuBarSetting();
  ApplyWindowShape();
  // No button starts with the hover look.
  m_btnIdleFocus->setFocus();
}

CMainDialog::~CMainDialog() {
  qApp->removeEventFilter(this);
  // No message reaches this window from here on; queued ones die with it.
  platform::UnregisterHostWindow(m_hostWindow);
  platform::DeleteHostBitmap(m_hPreviewBitmap);
}

void CMainDialog::CreateControls() {
  const auto button = [this](const char* text, const char* tip) {
    auto* b = new CSkinButton(QString::fromLatin1(text), m_client);
    if (*tip != '\0') b->SetToolTipText(QString::fromLatin1(tip));
    return b;
  };
  const auto toggle = [this](const char* text, const char* tip) {
    auto* b = new CSkinToggleButton(QString::fromLatin1(text), m_client);
    b->SetToolTipText(QString::fromLatin1(tip));
    return b;
  };
  const auto label = [this](const char* text) {
    return new CSkinStatic(QString::fromLatin1(text), m_client);
  };
  m_btnAddItem = button("Add", "Add file(s)");
  m_btnDeleteItem = button("Delete", "Delete file(s)");
  m_btnTransItem = button("Transform", "Transcode");
  m_btnSetting = button("Setting", "Set saved directory");
  m_btnAbout = button("About", "About");
  m_btnMenuBar = button("Menu", "Hide menu bar");
  m_btnMenuMin = button("Min", "Minimize window");
  m_btnMenuMax = button("Max", "Maximize window");
  m_btnMenuClose = button("Close", "Close");
  m_btnSetAsStart = button("Start", "Set as start point");
  m_btnSetAsEnd = button("End", "Set as end point");
  // Parks the keyboard focus: present, so it can hold the focus, but with
  // no size, so it is never seen and never clicked.
  m_btnIdleFocus = button("", "");
  m_btnIdleFocus->setFixedSize(0, 0);
  m_btnIdleFocus->setFocusPolicy(Qt::NoFocus);
  m_btnFullImage = toggle("Full Image", "Full image");
  m_btnFullScreen = toggle("Full Screen", "Full screen");
  m_btnAudioMono = toggle("Mono", "Mono");
  m_btnAudioStereo = toggle("Stereo", "Stereo");
  m_cmbSize = new CSkinComboBox(m_client);
  m_cmbQuality = new CSkinComboBox(m_client);
  m_cmbSampleRate = new CSkinComboBox(m_client);
  m_cmbGraphicRate = new CSkinComboBox(m_client);
  m_cmbFrameRate = new CSkinComboBox(m_client);
  m_cmbRotate = new CSkinComboBox(m_client);
  m_listItems = new CSkinListCtrl(m_client);
  m_Slider = new CSkinSliderCtrl(m_client);
  m_StaticGroupBox = label("");
  m_StaticGroupBox->setFrameShape(QFrame::StyledPanel);
  m_StaticSize = label("Size:");
  m_StaticQuality = label("Quality:");
  m_StaticSampleRate = label("Sample Rate:");
  m_StaticAudioChannel = label("Audio:");
  m_StaticGraphicRate = label("Graphic Rate:");
  m_StaticFrameRate = label("Frame Rate:");
  m_StaticRotate = label("Rotate:");
  m_StaticPlayGround = label("");
  m_StaticPlayGround->setAutoFillBackground(true);
  m_StaticPlayGround->setPalette(QPalette(Qt::black));
  m_StaticPlayGround->setFrameShape(QFrame::Panel);
  m_StaticPlayGround->setFrameShadow(QFrame::Sunken);
  m_StaticProgress = new CSkinProgress(m_client);
  m_previewSurface = new PreviewSurface(m_client);
  // The rate controls start locked; only the editable profile frees them.
  for (QWidget* control : std::initializer_list<QWidget*>{
           m_cmbSampleRate, m_btnAudioMono, m_btnAudioStereo, m_cmbGraphicRate, m_cmbFrameRate}) {
    control->setEnabled(false);
  }
}

void CMainDialog::CreateMenus() {
  m_menuBar = new QMenuBar(this);
  const auto item = [this](QMenu* menu, const char* text, int id) {
    QAction* action = menu->addAction(QString::fromLatin1(text));
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return action;
  };
  QMenu* file = m_menuBar->addMenu(QStringLiteral("&File"));
  item(file, "&Add", ids::kFileAdd);
  file->addSeparator();
  m_actConvert = item(file, "&Convert", ids::kConvert);
  m_actStop = item(file, "&Stop", ids::kStop);
  m_actStop->setEnabled(false);
  file->addSeparator();
  item(file, "Save &Directory...", ids::kSaveDirectory);
  file->addSeparator();
  item(file, "E&xit", ids::kExit);

  QMenu* edit = m_menuBar->addMenu(QStringLiteral("&Edit"));
  item(edit, "&Check all", ids::kCheckAll);
  item(edit, "&Uncheck all", ids::kUncheckAll);
  edit->addSeparator();
  item(edit, "&Delete all", ids::kDeleteAll);

  m_menuTools = m_menuBar->addMenu(QStringLiteral("&Tools"));
  item(m_menuTools, "Save &Directory...", ids::kSaveDirectory);
  QMenu* skins = m_menuTools->addMenu(QStringLiteral("&Skin"));
  auto* skinGroup = new QActionGroup(skins);
  int index = 0;
  for (const auto& [text, id] : {std::pair{"Skin1", ids::kSkin1}, std::pair{"Skin2", ids::kSkin2},
                                 std::pair{"Skin3", ids::kSkin3}}) {
    QAction* action = item(skins, text, id);
    action->setData(id);
    action->setCheckable(true);
    action->setChecked(id == ids::kSkin1);
    skinGroup->addAction(action);
    m_actSkins[index++] = action;
  }

  QMenu* help = m_menuBar->addMenu(QStringLiteral("&Help"));
  item(help, "&About qrf_transcode...", ids::kAboutBox);
}

void CMainDialog::PlaceControls() {
  // Left: the preview with its slider and trim buttons; right: the window
  // buttons, the options and the commands; below: the file list.
  m_StaticPlayGround->setGeometry(8, 8, 320, 240);
  m_rcPreview = QRect(10, 10, 316, 236);
  m_previewSurface->SetArea(m_rcPreview);
  m_Slider->setGeometry(8, 254, 320, 30);
  m_btnSetAsStart->setGeometry(8, 290, 64, 26);
  m_btnSetAsEnd->setGeometry(76, 290, 64, 26);
  m_StaticProgress->setGeometry(148, 295, 180, 16);

  int x = 338;
  for (CSkinButton* b : {m_btnMenuBar, m_btnMenuMin, m_btnMenuMax, m_btnMenuClose}) {
    b->setGeometry(x, 6, 57, 22);
    x += 61;
  }
  m_StaticGroupBox->setGeometry(338, 32, 240, 246);
  const struct {
    CSkinStatic* label;
    QWidget* first;
    QWidget* second;
  } rows[] = {
      {m_StaticSize, m_cmbSize, nullptr},
      {m_StaticQuality, m_cmbQuality, nullptr},
      {m_StaticSampleRate, m_cmbSampleRate, nullptr},
      {m_StaticAudioChannel, m_btnAudioMono, m_btnAudioStereo},
      {m_StaticGraphicRate, m_cmbGraphicRate, nullptr},
      {m_StaticFrameRate, m_cmbFrameRate, nullptr},
      {m_StaticRotate, m_cmbRotate, nullptr},
      {nullptr, m_btnFullImage, m_btnFullScreen},
  };
  int y = 40;
  for (const auto& row : rows) {
    if (row.label != nullptr) row.label->setGeometry(346, y, 92, 24);
    if (row.second == nullptr) {
      row.first->setGeometry(440, y, 130, 24);
    } else if (row.label != nullptr) {
      row.first->setGeometry(440, y, 63, 24);
      row.second->setGeometry(507, y, 63, 24);
    } else {
      row.first->setGeometry(346, y, 110, 24);
      row.second->setGeometry(460, y, 110, 24);
    }
    y += 29;
  }
  x = 338;
  for (CSkinButton* b : {m_btnAddItem, m_btnDeleteItem, m_btnTransItem}) {
    b->setGeometry(x, 284, 78, 26);
    x += 81;
  }
  m_btnSetting->setGeometry(338, 314, 78, 26);
  m_btnAbout->setGeometry(419, 314, 78, 26);
  m_listItems->setGeometry(8, 346, kClientWidth - 16, kClientHeight - 354);
  m_previewSurface->raise();
}

void CMainDialog::ConnectControls() {
  const std::pair<QAbstractButton*, int> buttons[] = {
      {m_btnAddItem, ids::kAddItem},       {m_btnDeleteItem, ids::kDeleteItem},
      {m_btnTransItem, ids::kTransItem},   {m_btnSetting, ids::kSetting},
      {m_btnAbout, ids::kAbout},           {m_btnMenuMin, ids::kMenuMin},
      {m_btnMenuBar, ids::kMenuBar},
      {m_btnMenuMax, ids::kMenuMax},       {m_btnMenuClose, ids::kMenuClose},
      {m_btnSetAsStart, ids::kSetAsStart}, {m_btnSetAsEnd, ids::kSetAsEnd},
      {m_btnFullImage, ids::kFullImage},   {m_btnFullScreen, ids::kFullScreen},
      {m_btnAudioMono, ids::kAudioMono},   {m_btnAudioStereo, ids::kAudioStereo},
  };
  for (const auto& [b, id] : buttons) {
    connect(b, &QAbstractButton::clicked, this, [this, id = id] { OnCommand(id); });
  }
  for (CSkinComboBox* combo : {m_cmbSize, m_cmbQuality, m_cmbSampleRate, m_cmbGraphicRate}) {
    connect(combo, &QComboBox::activated, this, &CMainDialog::ApplyOptions);
  }
  connect(m_cmbRotate, &QComboBox::activated, this, &CMainDialog::OnRotateChanged);
  connect(m_listItems, &CSkinListCtrl::ItemShown, this, &CMainDialog::OnItemShown);
  connect(m_listItems, &CSkinListCtrl::KeyDown, this, &CMainDialog::OnListKeyDown);
  connect(m_listItems, &CSkinListCtrl::FilesDropped, this, &CMainDialog::AddFiles);
  connect(m_Slider, &CSkinSliderCtrl::Scrolled, this, &CMainDialog::OnSliderScrolled);
}

void CMainDialog::OnCommand(int id) {
  switch (id) {
    case ids::kAddItem:
    case ids::kFileAdd:
    case ids::kListAdd: OnAddFiles(); break;
    case ids::kDeleteItem:
    case ids::kListDelete: OnDeleteChecked(); break;
    case ids::kDeleteAll:
    case ids::kListDeleteAll: OnDeleteAll(); break;
    case ids::kListSelect: CheckRows(true, true); break;
    case ids::kListSelectAll:
    case ids::kCheckAll: CheckRows(true, false); break;
    case ids::kListDeselect: CheckRows(false, true); break;
    case ids::kListDeselectAll:
    case ids::kUncheckAll: CheckRows(false, false); break;
    case ids::kTransItem:
    case ids::kConvert:
    case ids::kStop: OnConvertStop(); break;
    case ids::kSetting:
    case ids::kSaveDirectory: ChooseOutputFolder(); break;
    case ids::kAbout:
    case ids::kAboutBox: ShowAbout(); break;
    case ids::kSetAsStart: OnSetAsStart(); break;
    case ids::kSetAsEnd: OnSetAsEnd(); break;
    case ids::kFullImage: CheckPair(m_btnFullImage, m_btnFullScreen); break;
    case ids::kFullScreen: CheckPair(m_btnFullScreen, m_btnFullImage); break;
    case ids::kAudioMono: CheckPair(m_btnAudioMono, m_btnAudioStereo); break;
    case ids::kAudioStereo: CheckPair(m_btnAudioStereo, m_btnAudioMono); break;
    case ids::kSkin1:
    case ids::kSkin2:
    case ids::kSkin3:
      SelectSkin(id);
      ReloadSkin();
      PostWindowMessage(this, WM_SKIN_CHANGED);
      break;
    case ids::kMenuBar:
      g_bShowMenuBar = !g_bShowMenuBar;
      ApplyWindowShape();
      break;
    // Posted, as the window manager's own commands would be.
    case ids::kMenuMin: QMetaObject::invokeMethod(this, &QWidget::showMinimized, Qt::QueuedConnection); break;
    case ids::kMenuClose: QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); break;
    // Leaves without saving the settings.
    case ids::kExit: done(QDialog::Rejected); break;
    default: break;  // Max does nothing
  }
}

void CMainDialog::CheckPair(CSkinToggleButton* chosen, CSkinToggleButton* partner) {
  chosen->SetCheck(1);
  partner->SetCheck(0);
}

bool CMainDialog::event(QEvent* event) {
  if (event->type() == WindowMessageEvent::EventType()) {
    OnWindowMessage(static_cast<WindowMessageEvent&>(*event));
    return true;
  }
  return QDialog::event(event);
}

void CMainDialog::OnWindowMessage(WindowMessageEvent& message) {
  switch (message.message) {
    case WM_TRANSCODE_PROGRESS: OnTranscodeProgress(message.wParam, TakeProgressBitmap(message)); break;
    case WM_TRANSCODE_FAILED: OnTranscodeFailed(message.wParam, message.lParam); break;
    case WM_SHOW_LISTMENU:
      OnShowListMenu(static_cast<int>(message.wParam), static_cast<int>(message.lParam));
      break;
    case WM_CONVERT_NEXT: OnConvertNext(); break;
    case WM_SIZE: OnSize(); break;
    case WM_SKIN_CHANGED:
      ReadMenuBarSetting();
      ApplyWindowShape();
      break;
    default: break;
  }
}

bool CMainDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_client) {
    switch (event->type()) {
      case QEvent::Paint:
        if (PaintClient()) return true;
        break;
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
        OnClientMouse(static_cast<QMouseEvent&>(*event));
        break;
      default: break;
    }
  }
  // Neither Enter nor Escape may close the window, from wherever they come.
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* widget = qobject_cast<QWidget*>(watched);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) &&
        widget != nullptr && widget->window() == this) {
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CMainDialog::closeEvent(QCloseEvent* event) {
  m_library.CloseTranscoder();
  SaveSettings();
  QDialog::closeEvent(event);
}

void CMainDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && isMinimized()) SaveSettings();
  QDialog::changeEvent(event);
}

void CMainDialog::SaveSettings() {
  WriteShowMenuBar(g_strSkinIniPath, g_bShowMenuBar);
  platform::WriteProfileString(g_strConfigPath, "Saved Directory", "Dir",
                               g_strOutputFolder.toStdString());
}

void CMainDialog::ChooseOutputFolder() {
  const QString chosen = QFileDialog::getExistingDirectory(
      this, QStringLiteral("Select a folder to save destination files"), g_strOutputFolder);
  if (!chosen.isEmpty()) g_strOutputFolder = NormaliseOutputFolder(chosen);
}

void CMainDialog::ShowAbout() {
  CAboutDialog about(this);
  about.exec();
}
