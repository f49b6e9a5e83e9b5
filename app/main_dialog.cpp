#include "main_dialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "about_dialog.h"
#include "control_ids.h"
#include "destination_name.h"
#include "host_message_event.h"
#include "library_calls.h"
#include "list_columns.h"
#include "menu_command.h"
#include "options/transcoding_options.h"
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

// Where files go: an empty output folder is the program's current folder.
QString OutputFolderPath() {
  return g_strOutputFolder.isEmpty() ? NormaliseOutputFolder(QDir::currentPath())
                                     : g_strOutputFolder;
}

}  // namespace

CMainDialog::CMainDialog(LibraryCalls& library, QWidget* parent)
    : QDialog(parent),
      m_library(library),
      m_hostWindow(platform::RegisterHostWindow([this](const platform::HostMessage& message) {
        QCoreApplication::postEvent(this, new HostMessageEvent(message));
      })),
      m_queue(library, *this, m_hostWindow) {
  setWindowTitle(kWindowTitle);
  // A window of its own for the window manager and the task bar, owned by
  // no other; the skin draws its frame, title bar and buttons, so the
  // manager draws none.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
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
  ConnectItems();
  ConnectBatch();
  qApp->installEventFilter(this);

  // Once: a skin change keeps the folder chosen since.
  RestoreOutputFolder();
  ReloadSkin();

  m_listItems->setModel(&Items());
  // 60 pixels hold a time in an 8-point font; a larger one needs more.
  const int timeWidth =
      std::max(60, m_listItems->fontMetrics().horizontalAdvance("0:00:00.0") + 14);
  for (const auto& [column, width] :
       {std::pair{kColumnFile, 250}, std::pair{kColumnStart, timeWidth},
        std::pair{kColumnEnd, timeWidth}, std::pair{kColumnSize, 80},
        std::pair{kColumnStatus, 250}}) {
    m_listItems->setColumnWidth(column, width);
  }
  // A long name keeps its extension, a long status its last words.
  m_listItems->setTextElideMode(Qt::ElideMiddle);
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
  // Labels made after this window must not copy its background.
  if (CurrentSkin().background == &m_skin.background) CurrentSkin().background = nullptr;
  platform::DeleteHostBitmap(m_hPreviewBitmap);
}

void CMainDialog::CreateControls() {
  const auto named = [](auto* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
  };
  const auto button = [this, named](const char* name, const char* text, const char* tip) {
    auto* b = named(new CSkinButton(QString::fromLatin1(text), m_client), name);
    if (*tip != '\0') b->SetToolTipText(QString::fromLatin1(tip));
    return b;
  };
  const auto toggle = [this, named](const char* name, const char* text, const char* tip) {
    auto* b = named(new CSkinToggleButton(QString::fromLatin1(text), m_client), name);
    b->SetToolTipText(QString::fromLatin1(tip));
    return b;
  };
  const auto label = [this, named](const char* name, const char* text) {
    return named(new CSkinStatic(QString::fromLatin1(text), m_client), name);
  };
  const auto combo = [this, named](const char* name) {
    return named(new CSkinComboBox(m_client), name);
  };
  m_btnAddItem = button("m_btnAddItem", "Add", "Add file(s)");
  m_btnDeleteItem = button("m_btnDeleteItem", "Delete", "Delete file(s)");
  m_btnTransItem = button("m_btnTransItem", "Transform", "Transcode");
  m_btnSetting = button("m_btnSetting", "Setting", "Set saved directory");
  m_btnAbout = button("m_btnAbout", "About", "About");
  m_btnMenuBar = button("m_btnMenuBar", "Menu", "Hide menu bar");
  m_btnMenuMin = button("m_btnMenuMin", "Min", "Minimize window");
  m_btnMenuMax = button("m_btnMenuMax", "Max", "Maximize window");
  m_btnMenuClose = button("m_btnMenuClose", "Close", "Close");
  m_btnSetAsStart = button("m_btnSetAsStart", "Start", "Set as start point");
  m_btnSetAsEnd = button("m_btnSetAsEnd", "End", "Set as end point");
  // Parks the keyboard focus: present, so it can hold the focus, but with
  // no size, so it is never seen and never clicked.
  m_btnIdleFocus = button("m_btnIdleFocus", "", "");
  m_btnIdleFocus->setFixedSize(0, 0);
  m_btnIdleFocus->setFocusPolicy(Qt::NoFocus);
  m_btnFullImage = toggle("m_btnFullImage", "Full Image", "Full image");
  m_btnFullScreen = toggle("m_btnFullScreen", "Full Screen", "Full screen");
  m_btnAudioMono = toggle("m_btnAudioMono", "Mono", "Mono");
  m_btnAudioStereo = toggle("m_btnAudioStereo", "Stereo", "Stereo");
  m_cmbSize = combo("m_cmbSize");
  m_cmbQuality = combo("m_cmbQuality");
  m_cmbSampleRate = combo("m_cmbSampleRate");
  m_cmbGraphicRate = combo("m_cmbGraphicRate");
  m_cmbFrameRate = combo("m_cmbFrameRate");
  m_cmbRotate = combo("m_cmbRotate");
  m_listItems = named(new CSkinListCtrl(m_client), "m_listItems");
  m_Slider = named(new CSkinSliderCtrl(m_client), "m_Slider");
  m_StaticGroupBox = label("m_StaticGroupBox", "");
  m_StaticGroupBox->setFrameShape(QFrame::StyledPanel);
  m_StaticSize = label("m_StaticSize", "Size:");
  m_StaticQuality = label("m_StaticQuality", "Quality:");
  m_StaticSampleRate = label("m_StaticSampleRate", "Sample Rate:");
  m_StaticAudioChannel = label("m_StaticAudioChannel", "Audio:");
  m_StaticGraphicRate = label("m_StaticGraphicRate", "Graphic Rate:");
  m_StaticFrameRate = label("m_StaticFrameRate", "Frame Rate:");
  m_StaticRotate = label("m_StaticRotate", "Rotate:");
  m_StaticPlayGround = label("m_StaticPlayGround", "");
  m_StaticPlayGround->setAutoFillBackground(true);
  m_StaticPlayGround->setPalette(QPalette(Qt::black));
  m_StaticPlayGround->setFrameShape(QFrame::Panel);
  m_StaticPlayGround->setFrameShadow(QFrame::Sunken);
  m_StaticProgress = named(new CSkinProgress(m_client), "m_StaticProgress");
  m_previewSurface = new PreviewSurface(m_client);
  // The rate controls start locked; only the editable profile frees them.
  for (QWidget* control : std::initializer_list<QWidget*>{
           m_cmbSampleRate, m_btnAudioMono, m_btnAudioStereo, m_cmbGraphicRate, m_cmbFrameRate}) {
    control->setEnabled(false);
  }
}

void CMainDialog::CreateMenus() {
  m_menuBar = new QMenuBar(this);
  const auto item = [this](QMenu* menu, const char* text, int id, auto slot) {
    return AddMenuCommand(menu, text, id, this, slot);
  };
  // The dialog holds the keyed commands too, so their keys work while the
  // menu bar is hidden.
  const auto keyed = [this](QAction* action, const QKeySequence& keys) {
    action->setShortcut(keys);
    addAction(action);
    return action;
  };
  QMenu* file = m_menuBar->addMenu(QStringLiteral("&File"));
  keyed(item(file, "&Add", ids::kFileAdd, &CMainDialog::OnAddFiles), QKeySequence::Open);
  item(file, "Add &folder...", ids::kAddFolder, &CMainDialog::OnAddFolder);
  item(file, "&Open QRF file...", ids::kOpenQrfFile, &CMainDialog::OnOpenQrfFile);
  file->addSeparator();
  m_actConvert = keyed(item(file, "&Convert", ids::kConvert, &CMainDialog::OnConvertStop),
                       QKeySequence(Qt::CTRL | Qt::Key_Return));
  m_actStop = item(file, "&Stop", ids::kStop, &CMainDialog::OnConvertStop);
  m_actStop->setEnabled(false);
  file->addSeparator();
  item(file, "Save &Directory...", ids::kSaveDirectory, &CMainDialog::ChooseOutputFolder);
  file->addSeparator();
  // Not QKeySequence::Quit: some desktops give it no keys.
  keyed(item(file, "E&xit", ids::kExit, &CMainDialog::OnExit), QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* edit = m_menuBar->addMenu(QStringLiteral("&Edit"));
  item(edit, "&Check all", ids::kCheckAll, [this] { CheckRows(true, false); });
  item(edit, "&Uncheck all", ids::kUncheckAll, [this] { CheckRows(false, false); });
  edit->addSeparator();
  keyed(item(edit, "Delete &selected", ids::kDeleteSelected, &CMainDialog::OnDeleteSelected),
        QKeySequence::Delete);
  item(edit, "&Delete all", ids::kDeleteAll, &CMainDialog::OnDeleteAll);

  m_menuTools = m_menuBar->addMenu(QStringLiteral("&Tools"));
  item(m_menuTools, "Save &Directory...", ids::kSaveDirectory, &CMainDialog::ChooseOutputFolder);
  item(m_menuTools, "Open output folder", ids::kOpenOutputFolder, &CMainDialog::OpenOutputFolder);
  QAction* silent =
      item(m_menuTools, "Si&lent sound", ids::kSilentSound, &CMainDialog::OnSilentSound);
  silent->setCheckable(true);
  silent->setChecked(options::ReadTranscodingOptions(g_strConfigPath).silentSound);
  QMenu* skins = m_menuTools->addMenu(QStringLiteral("&Skin"));
  auto* skinGroup = new QActionGroup(skins);
  int index = 0;
  for (const auto& [text, id] : {std::pair{"Skin1", ids::kSkin1}, std::pair{"Skin2", ids::kSkin2},
                                 std::pair{"Skin3", ids::kSkin3}}) {
    QAction* action = item(skins, text, id, [this, id = id] { OnSkinChosen(id); });
    action->setCheckable(true);
    action->setChecked(id == ids::kSkin1);
    skinGroup->addAction(action);
    m_actSkins[index++] = action;
  }

  QMenu* help = m_menuBar->addMenu(QStringLiteral("&Help"));
  item(help, "&About qrf_transcode...", ids::kAboutBox, &CMainDialog::ShowAbout);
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
  const std::pair<CSkinButton*, void (CMainDialog::*)()> buttons[] = {
      {m_btnAddItem, &CMainDialog::OnAddFiles},
      {m_btnDeleteItem, &CMainDialog::OnDeleteChecked},
      {m_btnTransItem, &CMainDialog::OnConvertStop},
      {m_btnSetting, &CMainDialog::ChooseOutputFolder},
      {m_btnAbout, &CMainDialog::ShowAbout},
      {m_btnMenuBar, &CMainDialog::OnMenuBar},
      {m_btnSetAsStart, &CMainDialog::OnSetAsStart},
      {m_btnSetAsEnd, &CMainDialog::OnSetAsEnd},
  };
  for (const auto& [b, slot] : buttons) connect(b, &QAbstractButton::clicked, this, slot);
  // Queued, as the window manager's own commands would be; Max does nothing.
  connect(m_btnMenuMin, &QAbstractButton::clicked, this, &QWidget::showMinimized,
          Qt::QueuedConnection);
  connect(m_btnMenuClose, &QAbstractButton::clicked, this, &QWidget::close, Qt::QueuedConnection);
  const std::pair<CSkinToggleButton*, CSkinToggleButton*> pairs[] = {
      {m_btnFullImage, m_btnFullScreen},
      {m_btnFullScreen, m_btnFullImage},
      {m_btnAudioMono, m_btnAudioStereo},
      {m_btnAudioStereo, m_btnAudioMono},
  };
  for (const auto& [chosen, partner] : pairs) {
    connect(chosen, &QAbstractButton::clicked, this, [this, chosen = chosen, partner = partner] {
      CheckPair(chosen, partner);
      ShowEstimate();
    });
  }
  for (CSkinComboBox* combo : {m_cmbSize, m_cmbQuality, m_cmbSampleRate, m_cmbGraphicRate}) {
    connect(combo, &QComboBox::activated, this, &CMainDialog::ApplyOptions);
  }
  connect(m_cmbFrameRate, &QComboBox::activated, this, &CMainDialog::ShowPlayRate);
  // The preview shows what the next job would make.
  connect(m_cmbRotate, &QComboBox::activated, this, &CMainDialog::RefreshPreview);
  for (CSkinToggleButton* fit : {m_btnFullImage, m_btnFullScreen}) {
    connect(fit, &QAbstractButton::clicked, this, &CMainDialog::RefreshPreview);
  }
  // After the handlers above, so what they changed is kept too.
  for (CSkinComboBox* combo :
       {m_cmbSize, m_cmbQuality, m_cmbSampleRate, m_cmbGraphicRate, m_cmbFrameRate, m_cmbRotate}) {
    connect(combo, &QComboBox::activated, this, &CMainDialog::SaveChoices);
  }
  for (CSkinToggleButton* toggle :
       {m_btnFullImage, m_btnFullScreen, m_btnAudioMono, m_btnAudioStereo}) {
    connect(toggle, &QAbstractButton::clicked, this, &CMainDialog::SaveChoices);
  }
  connect(m_listItems, &CSkinListCtrl::ItemShown, this, &CMainDialog::OnItemShown);
  connect(m_listItems, &CSkinListCtrl::KeyDown, this, &CMainDialog::OnListKeyDown);
  connect(m_listItems, &CSkinListCtrl::FilesDropped, this, &CMainDialog::AddFiles);
  connect(m_listItems, &CSkinListCtrl::MenuRequested, this, &CMainDialog::OnShowListMenu);
  connect(m_listItems, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { OnRowDoubleClicked(index.row()); });
  connect(m_Slider, &CSkinSliderCtrl::Scrolled, this, &CMainDialog::OnSliderScrolled);
  connect(&m_queue, &ConversionQueue::RunningChanged, this, [this](bool running) {
    SetConvertLook(running);
    SetTrimControlsEnabled(!running);
  });
  connect(&m_queue, &ConversionQueue::SourceOpened, this, [this] { m_bClearPreview = true; });
}

void CMainDialog::OnDeleteSelected() {
  for (int row = Items().Count() - 1; row >= 0; --row) {
    if (m_listItems->IsSelected(row)) Items().Remove(row);
  }
  ForgetPreviewPicture();
}

void CMainDialog::OnSkinChosen(int commandId) {
  SelectSkin(commandId);
  ReloadSkin();
  PostWindowMessage(this, WM_SKIN_CHANGED);
}

void CMainDialog::OnMenuBar() {
  bool& shown = CurrentSkin().showMenuBar;
  shown = !shown;
  ApplyWindowShape();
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
    case WM_TRANSCODE_PROGRESS:
      OnTranscodeProgress(message.wParam, TakeProgressBitmap(message));
      break;
    case WM_TRANSCODE_FAILED:
      m_queue.OnTranscodeFailed(message.wParam, message.lParam);
      break;
    case WM_TRANSCODE_SMOOTHED:
      m_queue.OnTranscodeSmoothed(message.wParam);
      break;
    case WM_SIZE:
      OnSize();
      break;
    case WM_SKIN_CHANGED:
      ReadMenuBarSetting();
      ApplyWindowShape();
      break;
    default:
      break;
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
      default:
        break;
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

bool CMainDialog::ConfirmClose() {
  if (!m_queue.IsConverting()) return true;
  return QMessageBox::question(
             this, kWindowTitle, QStringLiteral("A file is being converted. Stop it and close?"),
             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void CMainDialog::OnExit() {
  if (ConfirmClose()) done(QDialog::Rejected);
}

void CMainDialog::closeEvent(QCloseEvent* event) {
  if (!ConfirmClose()) {
    event->ignore();
    return;
  }
  m_library.CloseTranscoder();
  SaveSettings();
  QDialog::closeEvent(event);
}

void CMainDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && isMinimized()) SaveSettings();
  QDialog::changeEvent(event);
}

void CMainDialog::SaveSettings() {
  WriteShowMenuBar(CurrentSkin().iniPath, CurrentSkin().showMenuBar);
  SaveOutputFolder();
  SavePlace();
}

void CMainDialog::ChooseOutputFolder() {
  const QString chosen = QFileDialog::getExistingDirectory(
      this, QStringLiteral("Select a folder to save destination files"), g_strOutputFolder);
  if (!chosen.isEmpty()) {
    g_strOutputFolder = NormaliseOutputFolder(chosen);
    SaveOutputFolder();
  }
  ShowOutputFolder();
}

void CMainDialog::ShowOutputFolder() {
  m_btnSetting->SetToolTipText(QStringLiteral("Set saved directory\nOutput folder: ") +
                               OutputFolderPath());
}

void CMainDialog::OpenOutputFolder() {
  // A folder that is gone opens nothing; the tooltip still names it.
  QDesktopServices::openUrl(QUrl::fromLocalFile(OutputFolderPath()));
}

void CMainDialog::OnSilentSound(bool on) {
  platform::WriteProfileString(g_strConfigPath, options::kSection, options::kSilentSoundKey,
                               on ? "1" : "0");
}

void CMainDialog::ShowAbout() {
  CAboutDialog about(this);
  about.setPalette(m_menuBar->palette());
  about.exec();
}
